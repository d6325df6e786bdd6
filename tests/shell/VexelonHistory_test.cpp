// Undo and redo in the shell: every kind of edit is one step, undone and redone to the same
// picture bytes; the controls, the keys and the taps of several fingers that press them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "support/ShellHarness.h"

namespace vexelon::testing {
namespace {

using Picture = std::vector<uint32_t>;

class VexelonHistory : public ShellTest {
 protected:
  static constexpr int W = 640, H = 480;
  static constexpr int TOUCH_DELAY = Vexelon::TOUCH_DELAY_FRAMES + 1;

  void SetUp() override {
    ShellTest::SetUp();
    Random::seed(5);
    launchEditor(W, H);
    waitIdle();
  }
  void waitIdle() {
    while (access().touchDelay() != 0 || access().delayedFuncDelay() != 0) frames(1);
    frames(32);
  }
  TransformGestureRecognizer& gesture() { return _app->transformGesture(); }
  void stroke(std::mt19937& dice, int moves) {
    std::uniform_int_distribution<int> x(200, 380), y(200, 300);
    double px = x(dice), py = y(dice);
    _stage->pointerDown(px, py);
    gesture().touch(1, px, py, TouchPhase::Down);
    for (int i = 0; i < moves; ++i) {
      px += 3 + i % 5;
      py += 2 + i % 3;
      _stage->pointerMove(px, py);
      gesture().touch(1, px, py, TouchPhase::Move);
      frames(1);
    }
    // A tap is held for a frame, so that the stroke records its dot.
    if (moves == 0) frames(1);
    _stage->pointerUp(px, py);
    gesture().touch(1, px, py, TouchPhase::Up);
  }
  // The toggle shows the sites' markers over the picture; the stroke that follows paints over
  // them again.
  void tool(bool gum) {
    if (editor().isGum() == gum) return;
    _app->onKey("P");
    waitIdle();
  }
  void fingers(int n, double x, double y) {
    _stage->pointerDown(x, y);
    for (int i = 0; i < n; ++i) gesture().touch(i + 1, x + 40 * i, y, TouchPhase::Down);
    frames(2);
    // The first finger lifts last, as often as not.
    for (int i = n; i-- > 0;) {
      if (i == 0) _stage->pointerUp(x, y);
      gesture().touch(i + 1, x + 40 * i, y, TouchPhase::Up);
    }
  }
  Picture picture() const { return _app->dizor().bitmapData.getVector(); }
  size_t steps() const { return _app->history().undoCount(); }
};

TEST_F(VexelonHistory, EveryEditIsOneStepUndoneAndRedoneToTheSameBytes) {
  const std::vector<std::pair<const char*, std::function<void(std::mt19937&)>>> edits = {
      {"stroke",
       [&](std::mt19937& d) {
         tool(false);
         stroke(d, 12);
       }},
      {"tap",
       [&](std::mt19937& d) {
         tool(false);
         stroke(d, 0);
       }},
      {"gum",
       [&](std::mt19937& d) {
         tool(true);
         stroke(d, 10);
       }},
      {"generator",
       [&](std::mt19937& d) {
         _app->onKey("G");
         waitIdle();
         _app->onKey(std::to_string(1 + d() % 8));
         waitIdle();
         _app->onKey("Escape");
       }},
      {"density",
       [&](std::mt19937&) {
         _app->onKey("G");
         waitIdle();
         _app->onKey("9");
         waitIdle();
         _app->onKey("Escape");
       }},
      {"style", [&](std::mt19937& d) { _app->onKey(d() % 2 ? "Right" : "Left"); }},
      {"mix", [&](std::mt19937&) { _app->onKey("M"); }},
      {"outline", [&](std::mt19937&) { _app->onKey("O"); }},
      {"clear",
       [&](std::mt19937&) {
         // With more than the border sites the first press only asks.
         _app->onKey("C");
         frames(TOUCH_DELAY);
         if (access().clearConfirmTimeOut() > 0) _app->onKey("C");
       }},
  };
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 dice(seed);
    // Among the styles that draw random numbers, whose pictures the history must draw again
    // from the same numbers; the style steps walk on from there.
    for (int i = 0;
         i < RenderStyleCatalogue::NUM_STYLES && _app->renderStyleName() != "CIRCULAR DISOLVE";
         ++i) {
      _app->onKey("Right");
      waitIdle();
    }
    ASSERT_EQ(_app->renderStyleName(), "CIRCULAR DISOLVE");
    struct Step {
      std::string what;
      Picture before, after;
    };
    std::vector<Step> made;
    for (int i = 0; i < 24; ++i) {
      const auto& [name, run] = edits[dice() % edits.size()];
      Picture before = picture();
      const size_t n = steps();
      run(dice);
      waitIdle();
      ASSERT_LE(steps(), n + 1) << name;

      if (steps() == n + 1) made.push_back({name, std::move(before), picture()});
      // Only an edit that changed nothing makes no step.
      if (steps() == n) {
        const std::string kind = name;
        EXPECT_TRUE(kind == "gum" || kind == "tap" || kind == "density" || kind == "generator")
            << kind;
      }
    }
    ASSERT_GT(made.size(), 12u);
    for (size_t i = made.size(); i-- > 0;) {
      SCOPED_TRACE("undo " + made[i].what + " " + std::to_string(i));
      _app->onKey("z", {.ctrl = true});
      waitIdle();
      EXPECT_TRUE(picture() == made[i].before);
    }
    for (size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE("redo " + made[i].what + " " + std::to_string(i));
      _app->onKey(i % 2 ? "Y" : "Z", {.ctrl = true, .shift = i % 2 == 0});
      waitIdle();
      EXPECT_TRUE(picture() == made[i].after);
    }
  }
}

TEST_F(VexelonHistory, TheControlsAreDimmedAndIgnoreTapsWithNothingToUndoOrRedo) {
  MovieClip& undo = _app->undoButton();
  MovieClip& redo = _app->redoButton();
  // Beside the pen / gum toggle, moving with it.
  const Bounds pen = _app->bPenToggle->getBounds(_stage.get());
  const Bounds both = _app->bUndoRedo->getBounds(_stage.get());
  EXPECT_LT(both.x + both.width, pen.x);
  EXPECT_NEAR(both.y + both.height, pen.y + pen.height, 1);
  const auto dimmed = [](const MovieClip& c) { return c.alpha() == Vexelon::DIMMED_ALPHA; };
  EXPECT_TRUE(dimmed(undo));
  EXPECT_TRUE(dimmed(redo));
  press(undo);
  _stage->pointerUp(0, 0);
  EXPECT_EQ(access().touchDelay(), 0);  // refused before the guard

  std::mt19937 dice(9);
  stroke(dice, 10);
  waitIdle();
  EXPECT_FALSE(dimmed(undo));
  EXPECT_TRUE(dimmed(redo));
  const uint32_t drawn = _app->dizor().numSites();
  click(undo);
  waitIdle();
  EXPECT_LT(_app->dizor().numSites(), drawn);
  EXPECT_TRUE(dimmed(undo));
  EXPECT_FALSE(dimmed(redo));
  click(redo);
  waitIdle();
  EXPECT_EQ(_app->dizor().numSites(), drawn);

  // With the generator panel open the toggle and the two leave the screen together.
  _app->onKey("G");
  waitIdle();
  const Bounds away = _app->bUndoRedo->getBounds(_stage.get());
  EXPECT_TRUE(away.x >= W || away.y >= H) << away.x << "," << away.y;

  // A new photo starts a new history.
  _app->onKey("Escape");
  waitIdle();
  takePhoto();
  EXPECT_FALSE(_app->history().canUndo());
  EXPECT_TRUE(dimmed(undo));
}

TEST_F(VexelonHistory, KeysAndTapsOfSeveralFingersUndoAndRedo) {
  std::mt19937 dice(4);
  stroke(dice, 10);
  waitIdle();
  const uint32_t drawn = _app->dizor().numSites();
  // Control changes what the letters do: Ctrl+C clears nothing.
  _app->onKey("C", {.ctrl = true});
  EXPECT_EQ(access().clearConfirmTimeOut(), 0);
  _app->onKey("Z", {.ctrl = true});
  waitIdle();
  const uint32_t before = _app->dizor().numSites();
  ASSERT_LT(before, drawn);
  _app->onKey("Z", {.ctrl = true, .shift = true});
  waitIdle();
  EXPECT_EQ(_app->dizor().numSites(), drawn);
  _app->onKey("Z");  // without Control: nothing
  waitIdle();
  EXPECT_EQ(_app->dizor().numSites(), drawn);

  // Two fingers tapped undo, three redo; neither draws a site.
  fingers(2, 300, 200);
  waitIdle();
  EXPECT_EQ(_app->dizor().numSites(), before);
  fingers(3, 300, 200);
  waitIdle();
  EXPECT_EQ(_app->dizor().numSites(), drawn);
  EXPECT_EQ(steps(), 1u);

  // Two fingers that pinch are no tap.
  _stage->pointerDown(300, 200);
  gesture().touch(1, 300, 200, TouchPhase::Down);
  gesture().touch(2, 360, 200, TouchPhase::Down);
  for (int i = 1; i <= 8; ++i) {
    _stage->pointerMove(300 - 4 * i, 200);
    gesture().touch(1, 300 - 4 * i, 200, TouchPhase::Move);
    gesture().touch(2, 360 + 4 * i, 200, TouchPhase::Move);
    frames(1);
  }
  _stage->pointerUp(268, 200);
  gesture().touch(1, 268, 200, TouchPhase::Up);
  gesture().touch(2, 392, 200, TouchPhase::Up);
  waitIdle();
  EXPECT_EQ(_app->dizor().numSites(), drawn);
  EXPECT_EQ(steps(), 1u);
}

}  // namespace
}  // namespace vexelon::testing
