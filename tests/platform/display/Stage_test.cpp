/*
 * Checks how a stage carries presses, clicks, resizes and frame ticks to the listeners in its
 * tree, and when it asks to be redrawn. The event tests build a small tree, feed it pointer calls
 * in stage coordinates and compare the log their listeners write with the expected order. The
 * redraw tests draw only after a tick and only on request, and count the drawings, so a missed
 * request and a needless one both show up as a wrong count.
 */
#include "platform/display/Stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/DisplayRenderer.h"
#include "platform/display/DisplayTestTree.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "platform/tween/TweenEngine.h"

namespace vexelon {
namespace {

using testing::rectBox;
using testing::rectShape;

// What a recording listener does to the event once it has written its own entry.
enum class Stop { No, Propagation, Immediately };

// stage → panel → button (a 50 × 50 square at (10, 10) in the panel).
struct Branch {
  Stage stage{200, 200};
  std::shared_ptr<DisplayObjectContainer> panel = std::make_shared<DisplayObjectContainer>();
  std::shared_ptr<DisplayObjectContainer> button = rectBox(0, 0, 50, 50);
  std::vector<std::string> heard;

  // The names become the log entries. With the button at (10, 10) in a panel at the origin, it
  // covers 10 to 60 both ways, so a press at (20, 20) hits it. The listeners rely on that, as they
  // expect the button to be the target.
  Branch() {
    stage.setName("stage");
    panel->setName("panel");
    button->setName("button");
    panel->addChild(button);
    stage.addChild(panel);
    button->setPosition(10, 10);
  }
  // Outermost first, the order in which the capture phase visits them.
  std::vector<DisplayObject*> nodes() { return {&stage, panel.get(), button.get()}; }
  // Records "name+tag:phase" for every press heard.
  void listen(DisplayObject& o, bool capture, const std::string& tag, Stop stop = Stop::No) {
    // The listener keeps this and a reference to o, so the Branch must stay where it is, uncopied,
    // for as long as events are sent through it.
    o.addEventListener(
        Event::MOUSE_DOWN,
        [this, tag, stop, &o](Event& e) {
          // Indexed by the number of the event phase, so the order of the words must follow the
          // order of the phases.
          static const char* phases[] = {"none", "capture", "target", "bubble"};
          EXPECT_EQ(e.currentTarget(), &o);
          EXPECT_EQ(e.target(), button.get());
          // The entry is written before any stop, so the listener that stops the event still
          // appears in the log.
          heard.push_back(o.name() + tag + ":" + phases[static_cast<int>(e.eventPhase())]);
          if (stop == Stop::Propagation) e.stopPropagation();
          if (stop == Stop::Immediately) e.stopImmediatePropagation();
        },
        capture);
  }
};

// Six listeners are added but five are heard: the button is the target itself, and its capture
// listener does not run.
TEST(DisplayEvents, PressTravelsCaptureTargetBubble) {
  Branch b;
  for (DisplayObject* o : b.nodes()) {
    b.listen(*o, true, "");
    b.listen(*o, false, "");
  }
  b.stage.pointerDown(20, 20);
  const std::vector<std::string> expected = {"stage:capture", "panel:capture", "button:target",
                                             "panel:bubble", "stage:bubble"};
  EXPECT_EQ(b.heard, expected);
}

// Each node has two listeners per phase, tagged 1 and 2 in the order they were added, and just one
// of those tagged 1 stops the event. An ordinary stop still lets the second listener on the same
// node run; an immediate one silences that too.
TEST(DisplayEvents, StoppingKeepsTheEventFromWhatComesNext) {
  struct Case {
    std::string stopper;  // the listener that stops, as it is recorded
    Stop stop;
    std::vector<std::string> expected;
  };
  // For a stop at panel1:capture, the ordinary kind still logs panel2:capture and then ends, so
  // neither the button nor the bubble phase is reached. The immediate kind ends the log at
  // panel1:capture.
  const std::vector<Case> cases = {
      {"panel1:capture",
       Stop::Propagation,
       {"stage1:capture", "stage2:capture", "panel1:capture", "panel2:capture"}},
      {"panel1:capture", Stop::Immediately, {"stage1:capture", "stage2:capture", "panel1:capture"}},
      {"button1:target",
       Stop::Propagation,
       {"stage1:capture", "stage2:capture", "panel1:capture", "panel2:capture", "button1:target",
        "button2:target"}},
      {"panel1:bubble",
       Stop::Immediately,
       {"stage1:capture", "stage2:capture", "panel1:capture", "panel2:capture", "button1:target",
        "button2:target", "panel1:bubble"}},
  };
  for (const Case& c : cases) {
    Branch b;
    for (DisplayObject* o : b.nodes()) {
      for (const bool capture : {true, false}) {
        const std::string phase =
            o == b.button.get() ? (capture ? "" : "target") : (capture ? "capture" : "bubble");
        if (phase.empty()) continue;  // capture listeners of the target itself never run
        // Builds the entry this listener will write, such as "panel" + "1:" + "capture", and hands
        // over the stop only if it equals the stopper. A misspelt stopper in the table would match
        // no listener, and the full log would then fail the comparison.
        b.listen(*o, capture, "1", o->name() + "1:" + phase == c.stopper ? c.stop : Stop::No);
        b.listen(*o, capture, "2");
      }
    }
    b.stage.pointerDown(20, 20);
    EXPECT_EQ(b.heard, c.expected) << c.stopper;
  }
}

TEST(DisplayEvents, PressTargetRespectsWhatTakesPresses) {
  // stage → backdrop (full screen) and button (square 0..50, label over its middle).
  enum Target { Stage_, Backdrop, Button, Label };
  struct Case {
    const char* what;
    bool buttonEnabled, buttonChildren, labelEnabled, buttonVisible;
    Point at;
    Target target;
  };
  // The last point has y = 250, below both the backdrop and the 200-pixel stage. The stage is the
  // fallback there, so the lookup has an object to return even when nothing is hit.
  const Case cases[] = {
      {"artwork belongs to its container", true, true, true, true, {5, 5}, Button},
      {"a text field takes its own presses", true, true, true, true, {25, 25}, Label},
      {"reports presses as its own", true, false, true, true, {25, 25}, Button},
      {"a label taking no presses lets the button have them",
       true,
       true,
       false,
       true,
       {25, 25},
       Button},
      {"a button taking no presses lets them through", false, true, true, true, {5, 5}, Backdrop},
      {"its children still take them", false, true, true, true, {25, 25}, Label},
      {"nothing inside and not itself", false, false, true, true, {25, 25}, Backdrop},
      {"hidden objects take nothing", true, true, true, false, {25, 25}, Backdrop},
      {"outside everything the stage has it", true, true, true, true, {150, 250}, Stage_},
  };
  for (const Case& c : cases) {
    Stage stage(200, 200);
    auto backdrop = rectBox(0, 0, 200, 200);
    auto button = rectBox(0, 0, 50, 50);
    auto label = std::make_shared<TextField>();
    // Centred on x = 25 with its baseline at y = 30, the 12-pixel text covers (25, 25) but stays
    // clear of (5, 5), where only the button's artwork lies.
    label->setText("OK");
    label->setSize(12);
    label->setAlign(TextAlign::Center);
    label->setPosition(25, 30);
    button->addChild(label);
    // The backdrop goes in first and so lies beneath the button, taking the presses the button
    // lets through.
    stage.addChild(backdrop);
    stage.addChild(button);
    button->setMouseEnabled(c.buttonEnabled);
    button->setMouseChildren(c.buttonChildren);
    button->setVisible(c.buttonVisible);
    label->setMouseEnabled(c.labelEnabled);
    // Must keep the order of Target, whose values index it.
    const DisplayObject* expected[] = {&stage, backdrop.get(), button.get(), label.get()};
    EXPECT_EQ(&stage.pressTargetAt(c.at.x, c.at.y), expected[c.target]) << c.what;
  }
}

TEST(DisplayEvents, ClickNeedsPressAndReleaseOnTheSameObject) {
  struct Case {
    Point press, release;
    const char* clicked;  // name of the clicked object, or "" for none
  };
  // The squares span 0 to 50 and 100 to 150 across, so (5, 5) and (40, 40) are both on a, and
  // (105, 5) is on b.
  const Case cases[] = {
      {{5, 5}, {40, 40}, "a"},    // moved, but still on a
      {{5, 5}, {105, 5}, ""},     // pressed on a, released on b
      {{105, 5}, {105, 5}, "b"},  //
      {{150, 150}, {160, 160}, "stage"},
      {{5, 5}, {150, 150}, ""},  // released on the bare stage
  };
  for (const Case& c : cases) {
    Stage stage(200, 200);
    stage.setName("stage");
    auto a = rectBox(0, 0, 50, 50);
    auto b = rectBox(100, 0, 50, 50);
    a->setName("a");
    b->setName("b");
    stage.addChild(a);
    stage.addChild(b);
    std::vector<std::string> clicks;
    // One listener on the stage hears the clicks of a and b as they bubble up, and the target
    // still names the object clicked. The click carries the place of the release: in the first
    // case x is 40, not 5.
    stage.addEventListener(Event::CLICK, [&](Event& e) {
      clicks.push_back(e.target()->name());
      EXPECT_EQ(e.stageX(), c.release.x);
    });
    stage.pointerDown(c.press.x, c.press.y);
    stage.pointerUp(c.release.x, c.release.y);
    // An empty name means that no click is expected, so the list must be empty and not hold one
    // empty string.
    const std::vector<std::string> expected =
        *c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{};
    EXPECT_EQ(clicks, expected) << c.press.x << "," << c.press.y;
  }
}

TEST(DisplayEvents, AButtonRemovedByItsOwnHandlerStillLetsThePressBubble) {
  Stage stage(100, 100);
  std::shared_ptr<DisplayObjectContainer> button = rectBox(0, 0, 50, 50);
  // The test keeps only this weak pointer and moves the button into the stage, so removing the
  // child gives up the last lasting owner.
  std::weak_ptr<DisplayObjectContainer> watch = button;
  stage.addChild(std::move(button));
  std::vector<std::string> heard;
  // The owner made by lock() is gone at the end of the statement, so it does not keep the button
  // alive.
  watch.lock()->addEventListener(Event::CLICK, [&](Event& e) {
    heard.emplace_back("button");
    stage.removeChild(*e.currentTarget());  // the last owner lets go
  });
  stage.addEventListener(Event::CLICK, [&](Event&) { heard.emplace_back("stage"); });
  stage.pointerDown(10, 10);
  stage.pointerUp(10, 10);
  // The stage is heard although the button had left it by then: the path of the event must be
  // settled before the first listener runs, and the target must live until the dispatch is over.
  // Afterwards nothing may still hold the button.
  EXPECT_EQ(heard, (std::vector<std::string>{"button", "stage"}));
  EXPECT_TRUE(watch.expired());
}

TEST(DisplayEvents, ListenersAddedOrRemovedDuringAnEventWaitForTheNext) {
  Stage stage(10, 10);
  std::vector<int> heard;
  // The first listener captures this by reference and is added before the second one exists. The
  // id is filled in before the first resize, when it is first read.
  ListenerId second = 0;
  stage.addEventListener(Event::RESIZE, [&](Event&) {
    heard.push_back(1);
    stage.removeEventListener(second);
    stage.addEventListener(Event::RESIZE, [&](Event&) { heard.push_back(3); });
  });
  second = stage.addEventListener(Event::RESIZE, [&](Event&) { heard.push_back(2); });
  stage.resize(20, 20);
  // Removal counts at once: the second listener is silent even in the event under way. The
  // listener added meanwhile waits for the next event.
  EXPECT_EQ(heard, (std::vector<int>{1}));
  stage.resize(20, 20);  // same size: no notification
  EXPECT_EQ(heard, (std::vector<int>{1}));
  stage.resize(30, 20);
  // The third resize runs listener 1 again and then the 3 added during the first. It also adds
  // another 3, which has to wait in turn, so 3 appears once. Removing the second listener again,
  // by an id already gone, must do no harm.
  EXPECT_EQ(heard, (std::vector<int>{1, 1, 3}));
  EXPECT_EQ(stage.fullScreenWidth(), 30);
}

TEST(DisplayEvents, EachTickAdvancesPlayingClipsBeforeTheFrameNotification) {
  Stage stage(10, 10);
  auto clip = std::make_shared<MovieClip>(3);
  auto offStage = std::make_shared<MovieClip>(3);
  stage.addChild(clip);
  std::vector<int> seen;
  stage.addEventListener(Event::ENTER_FRAME, [&](Event&) { seen.push_back(clip->currentFrame()); });
  clip->gotoAndPlay(2);
  offStage->play();
  for (int i = 0; i < 4; ++i) stage.tick();
  // The clip starts on 2 and moves before the listener reads it: 3, wrapped to 1, 2, 3. With the
  // notification first, the list would be 2, 3, 1, 2.
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2, 3}));
  // This clip is playing too, but a tick reaches only clips in the stage's tree.
  EXPECT_EQ(offStage->currentFrame(), 1);
  clip->stop();
  stage.tick();
  EXPECT_EQ(clip->currentFrame(), 3);
}

// A stage with one of every kind of picture, drawn the way a window draws it: only when the
// stage asks for it.
struct Shown {
  Stage stage{100, 80};
  std::shared_ptr<BitmapData> pixels =
      std::make_shared<BitmapData>(testing::picture(8, 8, false, 0xFF336699));
  std::shared_ptr<Bitmap> bitmap = std::make_shared<Bitmap>(pixels);
  std::shared_ptr<Shape> shape = rectShape(0, 0, 10, 10);
  std::shared_ptr<TextField> text = std::make_shared<TextField>();
  std::shared_ptr<MovieClip> clip = std::make_shared<MovieClip>(2);
  std::shared_ptr<DisplayObjectContainer> button = rectBox(0, 0, 12, 12);
  std::shared_ptr<DisplayObjectContainer> offStage = rectBox(0, 0, 5, 5);
  // Kept from frame to frame at 100 × 80, also in the case that makes the stage wider.
  BitmapData screen = testing::black(100, 80);
  int redraws = 0;

  Shown() {
    text->setText("A");
    // The rectangle is on frame 2 alone, so frame 1 is empty and each change of frame alters the
    // picture.
    clip->addTimelineChild(rectShape(0, 0, 4, 4), 2, 2);
    button->setCacheAsBitmap(true);
    button->setPosition(40, 40);
    // The order gives the bitmap index 0 and the button index 4; the reordering case moves the
    // bitmap from 0 to 4.
    for (const auto& o :
         std::initializer_list<std::shared_ptr<DisplayObject>>{bitmap, shape, text, clip, button}) {
      stage.addChild(o);
    }
  }
  // One frame: the clock ticks, and the stage is drawn if it asks to be.
  void frame() {
    // The tick comes before the question, because a playing clip changes its frame there and that
    // change belongs in this frame's drawing.
    stage.tick();
    if (!stage.needsRedraw()) return;
    stage.redrawing();
    Status drawn = DisplayRenderer::render(stage, screen);
    EXPECT_TRUE(drawn) << drawn.error().message;
    ++redraws;
  }
};

TEST(StageRedraw, AnIdleStageIsDrawnOnceAndEachChangeShownAsksForOneRedraw) {
  struct Case {
    const char* what;
    std::function<void(Shown&)> change;
    bool shows;
  };
  // The cases that show nothing either set a value already held, such as x = 40, or touch a branch
  // outside the stage. Both must leave the stage idle.
  const Case cases[] = {
      {"nothing", [](Shown&) {}, false},
      {"bitmap written",
       [](Shown& s) {
         // This writes to the shared pixels and not through the bitmap, so the case then tells the
         // bitmap that it changed.
         s.pixels->fillRect({0, 0, 2, 2}, 0xFFFF0000);
         s.bitmap->invalidate();
       },
       true},
      {"bitmap replaced",
       [](Shown& s) {
         s.bitmap->setBitmapData(std::make_shared<BitmapData>(testing::black(4, 4)));
       },
       true},
      {"graphics changed", [](Shown& s) { s.shape->graphics().drawCircle(5, 5, 3); }, true},
      {"graphics inside a cached object",
       [](Shown& s) {
         // The child is the Shape that rectBox made, so the cast holds. The button is cached as a
         // bitmap, and the change must still get past that cache to the stage.
         static_cast<Shape*>(s.button->getChildAt(0))->graphics().drawCircle(0, 0, 2);
       },
       true},
      {"text", [](Shown& s) { s.text->setText("B"); }, true},
      {"the same text", [](Shown& s) { s.text->setText("A"); }, false},
      {"text colour", [](Shown& s) { s.text->setColor(0xFF0000); }, true},
      {"moved", [](Shown& s) { s.button->setX(41); }, true},
      {"moved to where it is", [](Shown& s) { s.button->setPosition(40, 40); }, false},
      {"scaled", [](Shown& s) { s.shape->setScale(2); }, true},
      {"turned", [](Shown& s) { s.bitmap->setRotation(30); }, true},
      {"faded", [](Shown& s) { s.button->setAlpha(0.5); }, true},
      {"as opaque as it was", [](Shown& s) { s.button->setAlpha(1); }, false},
      {"hidden", [](Shown& s) { s.shape->setVisible(false); }, true},
      {"child added", [](Shown& s) { s.stage.addChild(rectShape(0, 0, 3, 3)); }, true},
      {"child added deep down", [](Shown& s) { s.button->addChild(rectShape(0, 0, 3, 3)); }, true},
      {"child removed", [](Shown& s) { s.stage.removeChild(*s.text); }, true},
      {"children reordered", [](Shown& s) { s.stage.setChildIndex(*s.bitmap, 4); }, true},
      {"another frame", [](Shown& s) { s.clip->gotoAndStop(2); }, true},
      {"the frame it shows", [](Shown& s) { s.clip->gotoAndStop(1); }, false},
      {"cache turned off", [](Shown& s) { s.button->setCacheAsBitmap(false); }, true},
      {"stage resized", [](Shown& s) { s.stage.resize(120, 80); }, true},
      {"stage resized to its size", [](Shown& s) { s.stage.resize(100, 80); }, false},
      {"stage colour", [](Shown& s) { s.stage.setColor(0x000000); }, true},
      {"the screen lost", [](Shown& s) { s.stage.requestRedraw(); }, true},
      {"a branch off the stage changed", [](Shown& s) { s.offStage->setX(3); }, false},
      {"a branch off the stage added", [](Shown& s) { s.stage.addChild(s.offStage); }, true},
  };
  for (const Case& c : cases) {
    // A fresh stage for each case, so no change carries over into the next count.
    Shown s;
    s.frame();
    EXPECT_EQ(s.redraws, 1) << c.what << ": the first frame draws";
    s.frame();
    s.frame();
    EXPECT_EQ(s.redraws, 1) << c.what << ": idle frames draw nothing";
    c.change(s);
    // Asked straight after the change, before any tick, so the request has to come from the change
    // itself.
    EXPECT_EQ(s.stage.needsRedraw(), c.shows) << c.what;
    // Three frames and not one: a request that was not cleared by drawing would push the count
    // past 2.
    for (int i = 0; i < 3; ++i) s.frame();
    EXPECT_EQ(s.redraws, c.shows ? 2 : 1) << c.what << ": one redraw, then idle again";
  }
}

TEST(StageRedraw, TweensAndPlayingClipsRedrawEveryFrameTheyMoveAndNoMore) {
  Shown s;
  TweenEngine tweens;
  constexpr double FRAME = 1.0 / Stage::DEFAULT_FRAME_RATE;
  auto frame = [&] {
    // Tweens move before the stage ticks and draws, so each new value is shown in the same frame.
    tweens.advance(FRAME);
    s.frame();
  };
  frame();
  // A quarter of a second: 16 frames of movement, each drawn.
  tweens.to(*s.button, 0.25, {{TweenProperty::X, 80}});
  // Waiting and calling back change nothing shown.
  int called = 0;
  tweens.delayedCall(0.1, [&] { ++called; });
  // This tween runs beside the other, but its target is not on the stage and must add no drawings.
  tweens.to(*s.offStage, 0.25, {{TweenProperty::Alpha, 0}});
  // Twice the 16 frames of movement, so the later half shows that a finished tween asks for
  // nothing more.
  for (int i = 0; i < 32; ++i) frame();
  EXPECT_EQ(s.button->x(), 80);
  EXPECT_EQ(called, 1);
  // The 1 is the first drawing, made before any tween existed. In all, 17 of 33 frames are drawn.
  EXPECT_EQ(s.redraws, 1 + 16);

  // A playing frame asset shows another frame every frame.
  s.clip->play();
  // The clip has two frames and wraps, so each of the ten ticks swaps the empty frame for the
  // rectangle or back.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(s.redraws, 1 + 16 + 10);
  s.clip->stop();
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(s.redraws, 1 + 16 + 10);
}

}  // namespace
}  // namespace vexelon
