/*
 * Checks that strokes of the mouse on a stage reach a gesture recogniser as one touch, held back
 * until flush. Each test builds a Scene, sends pointer calls or finger reports, flushes in place
 * of a frame, and then reads the touch count or the log. A finger also arrives at the stage as
 * pointer calls, and must not be counted again as the mouse.
 */
#include "platform/gesture/MouseFinger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/gesture/TransformGestureRecognizer.h"

namespace vexelon {
namespace {

// A stage with one control (a container over its left half), a recogniser and the order in
// which the stage's releases and the recogniser's reports came.
struct Scene {
  // The mouse is built from the stage and the recogniser, so both must be declared before it:
  // members are built in this order and destroyed in reverse.
  Stage stage{200, 100};
  TransformGestureRecognizer recognizer{4};
  MouseFinger mouse{stage, recognizer};
  std::shared_ptr<DisplayObjectContainer> control = std::make_shared<DisplayObjectContainer>();
  std::vector<std::string> heard;

  Scene() {
    auto art = std::make_shared<Shape>();
    art->graphics().beginFill(0xFFFFFF, 1);
    art->graphics().moveTo(0, 0);
    art->graphics().lineTo(100, 0);
    art->graphics().lineTo(100, 100);
    art->graphics().lineTo(0, 100);
    art->graphics().endFill();
    control->addChild(art);
    stage.addChild(control);
    stage.addEventListener(Event::MOUSE_UP, [this](Event&) { heard.push_back("release"); });
    recognizer.onBegan = [this](const TransformGestureEvent& e) { report("began", e); };
    recognizer.onEnded = [this](const TransformGestureEvent& e) { report("ended", e); };
  }
  void report(const char* what, const TransformGestureEvent& e) {
    heard.push_back(std::string(what) + " " + std::to_string(e.touchesCount));
  }
  // The window's primary finger: the stage, then the finger report.
  void finger(int64_t id, double x, double y, TouchPhase phase) {
    if (phase == TouchPhase::Down) stage.pointerDown(x, y);
    if (phase == TouchPhase::Move) stage.pointerMove(x, y);
    if (phase == TouchPhase::Up) stage.pointerUp(x, y);
    // Comes after the stage has had the same event and before the recogniser gets the touch.
    // Without it, the stage's press could come back at the next flush as a second touch.
    mouse.beforeFinger(x, y, phase);
    recognizer.touch(id, x, y, phase);
  }
};

TEST(MouseFinger, AMouseStrokeIsOneTouchReportedAfterTheStage) {
  for (const double x : {150.0, 50.0}) {  // on the bare stage, then on the control
    SCOPED_TRACE(x);
    Scene s;
    s.stage.pointerDown(x, 50);
    EXPECT_EQ(s.recognizer.touchesCount(), 0);  // until the next frame
    s.mouse.flush();
    EXPECT_EQ(s.recognizer.touchesCount(), 1);
    s.stage.pointerMove(x + 10, 50);
    s.mouse.flush();
    s.stage.pointerUp(x + 10, 60);
    // The stage has sent out its release by now, but the touch is still held; it ends at the
    // flush, which puts "release" before "ended 0" in the log.
    EXPECT_EQ(s.recognizer.touchesCount(), 1);
    s.mouse.flush();
    EXPECT_EQ(s.recognizer.touchesCount(), 0);
    EXPECT_EQ(s.heard, (std::vector<std::string>{"began 1", "release", "ended 0"}));
  }
}

TEST(MouseFinger, PressAndReleaseWithinAFrameComeInOrder) {
  Scene s;
  s.stage.pointerDown(150, 50);
  s.stage.pointerUp(150, 50);
  s.stage.pointerDown(160, 50);
  // Three events wait here, and they must be passed on in order: down, up, down leaves one touch.
  s.mouse.flush();
  EXPECT_EQ(s.recognizer.touchesCount(), 1);  // the first lifted, the second held
  s.stage.pointerUp(160, 50);
  s.mouse.flush();
  EXPECT_EQ(s.recognizer.touchesCount(), 0);
}

TEST(MouseFinger, ThePrimaryFingerAndTheKeysPressesAreNotTheMouse) {
  Scene s;
  s.finger(7, 150, 50, TouchPhase::Down);
  s.mouse.flush();
  // The one touch is the finger's own; a copy from the mouse would make it two.
  EXPECT_EQ(s.recognizer.touchesCount(), 1);
  s.finger(7, 150, 70, TouchPhase::Move);
  s.finger(7, 150, 70, TouchPhase::Up);
  s.mouse.flush();
  EXPECT_EQ(s.recognizer.touchesCount(), 0);
  EXPECT_EQ(s.heard, (std::vector<std::string>{"began 1", "release", "ended 0"}));

  s.mouse.setIgnoring(true);
  s.control->dispatchEvent(Event::pointer(Event::MOUSE_DOWN, 50, 50));
  s.mouse.setIgnoring(false);
  // The press sent while ignoring was on is dropped, not put off: it does not turn up once
  // ignoring is off again.
  s.mouse.flush();
  EXPECT_EQ(s.recognizer.touchesCount(), 0);
}

}  // namespace
}  // namespace vexelon
