/*
 * Drives a tween engine by hand, frame by frame, and checks what it writes to its targets and when
 * it calls back. Tweens and delayed calls are scheduled first; nothing moves until advance is
 * given the length of a frame. Probe takes the place of a real target and keeps the written values
 * for the checks. Many tests stop one frame before an expected end, check that nothing has ended,
 * then advance once more. The later tests let callbacks change the engine or destroy a target
 * while a frame is being processed.
 */
#include "platform/tween/TweenEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace vexelon {
namespace {

// A power of two is exact in binary, so adding frames gives no rounding error and 0.25 s is
// exactly 16 frames.
constexpr double FRAME = 1.0 / 64;
constexpr TweenProperty X = TweenProperty::X;
constexpr TweenProperty Y = TweenProperty::Y;
constexpr TweenProperty ALPHA = TweenProperty::Alpha;

// A target that stores its properties in a map; one that was never set reads as 0, which is the
// start value in most tests here.
class Probe : public TweenTarget {
 public:
  double tweenValue(TweenProperty property) const override {
    auto it = _values.find(property);
    return it == _values.end() ? 0.0 : it->second;
  }
  void setTweenValue(TweenProperty property, double value) override { _values[property] = value; }
  double& operator[](TweenProperty property) { return _values[property]; }

 private:
  std::map<TweenProperty, double> _values;
};

void run(TweenEngine& engine, int frames, double frameLength = FRAME) {
  for (int i = 0; i < frames; ++i) engine.advance(frameLength);
}

TEST(TweenEngine, EndsExactlyOnItsLastFrameAndCallsBackOnce) {
  struct Case {
    Ease ease;
    double duration;
    int lastFrame;
  };
  // The last frame is the duration times 64, rounded up, as a tween ends in the first frame that
  // reaches its duration.
  const Case cases[] = {{Ease::Linear, 0.5, 32},
                        {Ease::CircInOut, 1.0, 64},
                        {Ease::QuintIn, 0.1, 7},  // 6.4 frames: ends in the 7th
                        {Ease::QuintOut, 6.0, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    TweenEngine engine;
    Probe p;
    p[X] = 3;
    int calls = 0;
    engine.to(p, c.duration, {{X, 0.1}}, {.ease = c.ease, .onComplete = [&] { ++calls; }});
    run(engine, c.lastFrame - 1);
    EXPECT_NE(p[X], 0.1);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(engine.isTweening(p));
    engine.advance(FRAME);
    // The end value is compared exactly: the engine must land on 0.1 itself, not on a result of
    // interpolating from 3.
    EXPECT_EQ(p[X], 0.1);
    EXPECT_EQ(calls, 1);
    // Long after the end, the value must stay put and the callback must not come again.
    run(engine, 100);
    EXPECT_EQ(p[X], 0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(engine.tweensOf(p).empty());
    EXPECT_EQ(engine.scheduledCount(), 0u);
  }
}

TEST(TweenEngine, FollowsItsEaseAndQuadraticOutByDefault) {
  TweenEngine engine;
  Probe unnamed, named;
  engine.to(unnamed, 0.25, {{X, 10}});
  engine.to(named, 0.25, {{X, 10}}, {.ease = Ease::CircInOut});
  // Stops at frame 15, since the 16th is the end and would not show the curve.
  for (int frame = 1; frame < 16; ++frame) {
    engine.advance(FRAME);
    EXPECT_NEAR(unnamed[X], 10 * easeValue(Ease::QuadOut, frame / 16.0), 1e-12) << frame;
    EXPECT_NEAR(named[X], 10 * easeValue(Ease::CircInOut, frame / 16.0), 1e-12) << frame;
  }
}

TEST(TweenEngine, DelayedTweenReadsItsStartValuesWhenTheDelayEnds) {
  TweenEngine engine;
  Probe p;
  int calls = 0;
  engine.to(p, 0.25, {{X, 10}, {Y, -10}}, {.delay = 0.25, .onComplete = [&] { ++calls; }});
  run(engine, 15);
  EXPECT_EQ(p[X], 0);
  // A tween still in its delay is listed by tweensOf but does not count as tweening.
  EXPECT_FALSE(engine.isTweening(p));
  EXPECT_EQ(engine.tweensOf(p).size(), 1u);
  // Moved during the delay, so the tween has to start from 5 and not from the 0 that held when it
  // was scheduled.
  p[X] = 5;
  engine.advance(FRAME);  // 0.25 s: starts, still at its start values
  EXPECT_EQ(p[X], 5);
  EXPECT_TRUE(engine.isTweening(p));
  run(engine, 8);  // halfway: quadratic ease-out has covered three quarters
  // From 5 to 10 with three quarters covered: 5 + 0.75 * 5 = 8.75. Y starts at 0 and reaches -7.5.
  EXPECT_DOUBLE_EQ(p[X], 8.75);
  EXPECT_DOUBLE_EQ(p[Y], -7.5);
  run(engine, 7);
  EXPECT_EQ(calls, 0);
  engine.advance(FRAME);
  EXPECT_EQ(p[X], 10);
  EXPECT_EQ(p[Y], -10);
  EXPECT_EQ(calls, 1);
}

TEST(TweenEngine, EndlessBackAndForthMirrorsEachWayAndNeverCompletes) {
  TweenEngine engine;
  Probe p;
  p[ALPHA] = 1;
  int calls = 0;
  engine.to(p, 1.0, {{ALPHA, 0.15}},
            {.ease = Ease::QuadInOut, .repeat = -1, .yoyo = true, .onComplete = [&] { ++calls; }});
  std::vector<double> alpha{p[ALPHA]};  // alpha[f]: after f frames
  for (int f = 1; f <= 256; ++f) {
    engine.advance(FRAME);
    alpha.push_back(p[ALPHA]);
  }
  // Halfway in time is halfway in value for this curve: 1 - 0.85 / 2 = 0.575.
  EXPECT_NEAR(alpha[32], 0.575, 1e-12);
  EXPECT_NEAR(alpha[64], 0.15, 1e-12);
  EXPECT_NEAR(alpha[128], 1.0, 1e-12);
  EXPECT_NEAR(alpha[192], 0.15, 1e-12);
  for (int k : {1, 16, 31, 63}) {
    EXPECT_NEAR(alpha[64 + k], alpha[64 - k], 1e-12) << k;  // the way back mirrors the way out
    EXPECT_NEAR(alpha[128 + k], alpha[k], 1e-12) << k;      // and the next way out repeats it
  }
  run(engine, 64 * 998);  // a thousand ways in all
  // An even number of ways has been played, so the value is back at 1. The tolerance is wider than
  // above to allow for rounding over the long run.
  EXPECT_NEAR(p[ALPHA], 1.0, 1e-9);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(engine.isTweening(p));
}

TEST(TweenEngine, FiniteRepeatsEndOnTheRightSideAndCallBackOnce) {
  struct Case {
    int repeat;
    bool yoyo;
    int lastFrame;
    double atFrame20;  // 4 frames into the second play
    double final;
  };
  // Frame 20 is a quarter into the second play. Played forward, it reads the curve at 0.25 and
  // gives 4.375; played backward, it reads it at 0.75 and gives 9.375.
  const double quarter = 10 * easeValue(Ease::QuadOut, 0.25);
  const double threeQuarters = 10 * easeValue(Ease::QuadOut, 0.75);
  // The repeat count leaves out the first play, so 1 means two plays of 16 frames and 2 means
  // three. With yoyo, an even number of plays ends at the start value 0 and an odd number at 10.
  const Case cases[] = {{1, true, 32, threeQuarters, 0},
                        {2, true, 48, threeQuarters, 10},
                        {1, false, 32, quarter, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.repeat << (c.yoyo ? " yoyo" : ""));
    TweenEngine engine;
    Probe p;
    int calls = 0;
    engine.to(p, 0.25, {{X, 10}},
              {.repeat = c.repeat, .yoyo = c.yoyo, .onComplete = [&] { ++calls; }});
    run(engine, 20);
    EXPECT_NEAR(p[X], c.atFrame20, 1e-12);
    // 20 frames have run, so taking off 21 stops one frame before the end.
    run(engine, c.lastFrame - 21);
    EXPECT_EQ(calls, 0);
    engine.advance(FRAME);
    EXPECT_EQ(p[X], c.final);
    EXPECT_EQ(calls, 1);
    run(engine, 50);
    EXPECT_EQ(calls, 1);
  }
}

// The title's fade-in (6 s after 0.1 s) and fade-out (1 s after 2 s) overlap; the fade-out must
// take over at 2 s, end at 3 s and call back, and the fade-in must never come back.
TEST(TweenEngine, StartingTweenTakesOverTheSamePropertyOfARunningOne) {
  TweenEngine engine;
  Probe title;
  int removed = 0;
  engine.to(title, 6.0, {{ALPHA, 1}}, {.delay = 0.1, .ease = Ease::QuintOut});
  engine.to(title, 1.0, {{ALPHA, 0}},
            {.delay = 2.0, .ease = Ease::QuintIn, .onComplete = [&] { ++removed; }});
  // Two seconds are 128 frames, so the second tween is one frame short of starting.
  run(engine, 127);
  EXPECT_EQ(engine.tweensOf(title).size(), 2u);  // the fade-out waits untouched
  engine.advance(FRAME);
  EXPECT_EQ(engine.tweensOf(title).size(), 1u);
  // After 2 s the first tween has run 1.9 of its 6 s, which gives about 0.851. The second must
  // start from there without a jump.
  EXPECT_NEAR(title[ALPHA], 1 - std::pow(1 - 1.9 / 6, 5), 1e-9);  // continues from the fade-in
  double previous = title[ALPHA];
  for (int f = 129; f < 192; ++f) {
    engine.advance(FRAME);
    EXPECT_LE(title[ALPHA], previous) << f;
    previous = title[ALPHA];
  }
  EXPECT_EQ(removed, 0);
  engine.advance(FRAME);  // 3 s
  EXPECT_EQ(title[ALPHA], 0);
  EXPECT_EQ(removed, 1);
  // Runs to 9.25 s, well past the 6.1 s at which the first tween would have ended, to show that it
  // does not write again.
  run(engine, 400);
  EXPECT_EQ(title[ALPHA], 0);
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(engine.tweensOf(title).empty());
}

TEST(TweenEngine, TakeOverLeavesOtherPropertiesAndTheCallbackOfTheOlderTween) {
  TweenEngine engine;
  Probe p;
  int calls = 0;
  engine.to(p, 0.5, {{X, 10}, {Y, 10}}, {.onComplete = [&] { ++calls; }});
  run(engine, 8);
  // Takes X over at frame 8 and ends at frame 24, while the older tween keeps Y until frame 32 and
  // then still calls back.
  engine.to(p, 0.25, {{X, -10}});
  run(engine, 16);
  EXPECT_EQ(p[X], -10);
  EXPECT_EQ(engine.tweensOf(p).size(), 1u);
  run(engine, 8);
  EXPECT_EQ(p[X], -10);
  EXPECT_EQ(p[Y], 10);
  EXPECT_EQ(calls, 1);
}

TEST(TweenEngine, KillByTargetAndPropertyLeavesTheRest) {
  TweenEngine engine;
  Probe a, b;
  int calls = 0;
  const auto count = [&] { ++calls; };
  engine.to(a, 0.5, {{X, 10}, {Y, 10}}, {.onComplete = count});
  engine.to(a, 0.5, {{ALPHA, 0}}, {.onComplete = count});
  engine.to(b, 0.5, {{X, 10}}, {.onComplete = count});
  engine.delayedCall(0.25, count);
  // Frame 8 is halfway through the 0.5 s tweens and before the delayed call, which is due at frame
  // 16.
  run(engine, 8);
  engine.killTweensOf(a, X);
  engine.killTweensOf(a, ALPHA);  // its only property: the whole tween goes
  // The first tween stays with Y alone and still owes its callback.
  EXPECT_EQ(engine.tweensOf(a).size(), 1u);
  const double frozenX = a[X];
  const double frozenAlpha = a[ALPHA];
  run(engine, 4);
  engine.killTweensOf(b);  // delayed calls belong to no target
  const double frozenB = b[X];
  run(engine, 40);
  EXPECT_EQ(a[X], frozenX);
  EXPECT_EQ(a[ALPHA], frozenAlpha);
  EXPECT_EQ(a[Y], 10);
  EXPECT_EQ(b[X], frozenB);
  EXPECT_EQ(calls, 2);  // the rest of the first tween, and the delayed call
}

TEST(TweenEngine, KillAllStopsTweensAndDelayedCalls) {
  TweenEngine engine;
  Probe p;
  int calls = 0;
  const auto count = [&] { ++calls; };
  engine.to(p, 0.5, {{X, 10}}, {.onComplete = count});
  engine.to(p, 0.5, {{Y, 10}}, {.delay = 1, .onComplete = count});
  engine.delayedCall(0.5, count);
  engine.delayedCallFrames(10, count);
  // Frame 4 catches one of each kind: a running tween, one in its delay, a call counted in seconds
  // and one counted in frames.
  run(engine, 4);
  const double frozen = p[X];
  engine.killAll();
  EXPECT_EQ(engine.scheduledCount(), 0u);
  run(engine, 200);
  EXPECT_EQ(p[X], frozen);
  EXPECT_EQ(p[Y], 0);
  EXPECT_EQ(calls, 0);
}

TEST(TweenEngine, FinishJumpsToTheEndWithoutCallingBack) {
  struct Case {
    const char* name;
    TweenOptions options;
    double final;
  };
  // The final value is the one a full run would leave, so there and back gives 0. An endless tween
  // has no such end and goes to its target, 10.
  Case cases[] = {{"running", {}, 10},
                  {"waiting", {.delay = 1}, 10},
                  {"there and back", {.repeat = 1, .yoyo = true}, 0},
                  {"endless", {.repeat = -1, .yoyo = true}, 10}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TweenEngine engine;
    Probe p;
    int calls = 0;
    c.options.onComplete = [&] { ++calls; };
    engine.to(p, 0.25, {{X, 10}}, c.options);
    const TweenId call = engine.delayedCall(0.25, [&] { ++calls; });
    run(engine, 4);
    engine.finishTweensOf(p);
    EXPECT_EQ(p[X], c.final);
    EXPECT_TRUE(engine.tweensOf(p).empty());
    // A delayed call has no target, so finishing the tweens of p leaves it; finishing it by its id
    // drops it without calling it.
    EXPECT_TRUE(engine.isScheduled(call));
    engine.finish(call);
    EXPECT_FALSE(engine.isScheduled(call));
    run(engine, 200);
    EXPECT_EQ(p[X], c.final);
    EXPECT_EQ(calls, 0);
  }
}

TEST(TweenEngine, DelayedCallsCountSecondsOrFrames) {
  struct Case {
    bool inFrames;
    double amount;
    double frameLength;
    int firesOnFrame;
  };
  // Calls fire in the first frame that reaches the time: 0.75 s at 0.5 s per frame is due in the
  // 2nd. 1/60 is not exact in binary, yet rounding must not push 0.75 s from frame 45 to 46. A
  // wait of 0 fires in the next frame, not at once.
  const Case cases[] = {
      {false, 0.75, FRAME, 48},    {false, 0.1, FRAME, 7},      {false, 0.75, 0.5, 2},
      {false, 0.75, 1.0 / 60, 45}, {false, 2.0, 1.0 / 60, 120}, {false, 0, FRAME, 1},
      {true, 4, FRAME, 4},         {true, 4, 0.5, 4},           {true, 2, 1.0 / 60, 2},
      {true, 0, FRAME, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.inFrames ? "frames " : "seconds ") << c.amount << " at " << c.frameLength);
    TweenEngine engine;
    std::vector<int> firedOn;
    int frame = 0;
    const auto record = [&] { firedOn.push_back(frame); };
    if (c.inFrames) {
      engine.delayedCallFrames(static_cast<int>(c.amount), record);
    } else {
      engine.delayedCall(c.amount, record);
    }
    // The callback reads this loop variable by reference, so it records the frame being advanced.
    for (frame = 1; frame <= 200; ++frame) engine.advance(c.frameLength);
    // Comparing the whole list also catches a call that fires twice.
    EXPECT_EQ(firedOn, std::vector<int>{c.firesOnFrame});
  }
}

TEST(TweenEngine, WaitLeftCountsTheDelayDownInItsOwnClock) {
  TweenEngine engine;
  Probe probe;
  const TweenId seconds = engine.delayedCall(5, [] {});
  const TweenId frames = engine.delayedCallFrames(4, [] {});
  const TweenId delayed = engine.to(probe, 1, {{X, 1}}, {.delay = 0.5});
  const TweenId killed = engine.delayedCall(5, [] {});
  engine.kill(killed);
  // One frame of 0.25 s takes 0.25 from the waits in seconds but a whole 1 from the wait in
  // frames.
  run(engine, 1, 0.25);
  EXPECT_DOUBLE_EQ(engine.waitLeft(seconds), 4.75);
  EXPECT_DOUBLE_EQ(engine.waitLeft(frames), 3);
  EXPECT_DOUBLE_EQ(engine.waitLeft(delayed), 0.25);
  // An id that is no longer scheduled has no wait left; asking for it is allowed and gives 0.
  EXPECT_EQ(engine.waitLeft(killed), 0);
  run(engine, 1, 0.25);
  EXPECT_TRUE(engine.isScheduled(delayed));
  EXPECT_EQ(engine.waitLeft(delayed), 0) << "started";
  run(engine, 2, 0.25);
  EXPECT_FALSE(engine.isScheduled(frames));
  EXPECT_EQ(engine.waitLeft(frames), 0) << "called";
  EXPECT_DOUBLE_EQ(engine.waitLeft(seconds), 4);
}

TEST(TweenEngine, TweenStartedByACallbackBeginsOnTheNextFrame) {
  TweenEngine engine;
  Probe p;
  int done = 0;
  engine.to(p, 0.25, {{X, 10}}, {.onComplete = [&] {
              engine.to(p, 0.25, {{X, 20}}, {.onComplete = [&] { ++done; }});
            }});
  run(engine, 16);
  EXPECT_EQ(p[X], 10);
  // If the new tween had already moved in the frame that created it, it would be done after these
  // 15 frames.
  run(engine, 15);
  EXPECT_EQ(done, 0);
  engine.advance(FRAME);
  EXPECT_EQ(p[X], 20);
  EXPECT_EQ(done, 1);
}

TEST(TweenEngine, CallbackThatKillsEverythingStopsTheRestOfTheFrame) {
  TweenEngine engine;
  Probe p;
  int late = 0, fresh = 0;
  // All three entries are due in frame 4, and the one scheduled first clears the rest before their
  // turn. What it schedules after killAll must survive and begin in the next frame.
  engine.delayedCallFrames(4, [&] {
    engine.killAll();
    engine.delayedCallFrames(1, [&] { ++fresh; });
    engine.to(p, 0.25, {{Y, 1}});
  });
  engine.to(p, 4 * FRAME, {{X, 10}}, {.onComplete = [&] { ++late; }});
  engine.delayedCallFrames(4, [&] { ++late; });
  run(engine, 4);
  EXPECT_EQ(late, 0);
  EXPECT_NE(p[X], 10);
  // The two are the new call and the Y tween made by the callback.
  EXPECT_EQ(engine.scheduledCount(), 2u);
  engine.advance(FRAME);
  EXPECT_EQ(fresh, 1);
  EXPECT_GT(p[Y], 0);
}

TEST(TweenEngine, OwnerMayDestroyATargetFromACallback) {
  TweenEngine engine;
  auto title = std::make_unique<Probe>();
  Probe& t = *title;
  engine.to(t, 0.25, {{ALPHA, 0}}, {.onComplete = [&] {
              // The tweens have to go before the object does, since the engine would otherwise
              // keep using a target that no longer exists. The second tween is due in the same
              // frame and must not touch it.
              engine.killTweensOf(*title);
              title.reset();
            }});
  const TweenId later = engine.to(t, 1.0, {{X, 100}});  // due after the first in every frame
  run(engine, 100);
  EXPECT_EQ(title, nullptr);
  EXPECT_FALSE(engine.isScheduled(later));
  EXPECT_EQ(engine.scheduledCount(), 0u);
}

TEST(TweenEngine, CallbacksMayRescheduleAndCapturesMayCallBackWhenReleased) {
  TweenEngine engine;
  int ticks = 0;
  std::function<void()> tick = [&] {
    ++ticks;
    engine.delayedCallFrames(0, tick);  // next frame, not again in this one
  };
  engine.delayedCallFrames(0, tick);
  // One tick per frame: a call rescheduled with 0 frames must wait, or the first frame would never
  // finish.
  run(engine, 10);
  EXPECT_EQ(ticks, 10);

  // A capture whose destructor reaches into the engine while ended tweens are being released.
  struct Reentrant {
    TweenEngine& engine;
    ~Reentrant() {
      // Runs inside the outer killAll, so the engine must cope with its lists being changed while
      // it releases callbacks.
      engine.killAll();
      engine.delayedCall(1, [] {});
    }
  };
  auto capture = std::make_shared<Reentrant>(engine);
  engine.delayedCall(5, [capture] {});
  // Leaves the engine's callback as the last owner, so the destructor runs when killAll releases
  // it.
  capture.reset();
  engine.killAll();
  EXPECT_EQ(engine.scheduledCount(), 1u);  // only the call made by the destructor
}

}  // namespace
}  // namespace vexelon
