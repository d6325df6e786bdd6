// The actions on the picture: strokes, taps, the gum, pinches, the wheel and pans.
#include <algorithm>
#include <cmath>
#include <string>

#include "support/Session.h"
#include "ui/ActivityIndicator.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing::session {

// One fixed drift per move, with a jitter of up to 2 either way, and a frame after each move. The
// tool is not chosen here: the pen or the gum, whichever is on, gets the stroke, and
// gumStrokeAction relies on that.
void Session::strokeAction(std::string& what, int minMoves, int maxMoves) {
  Point p = canvasPoint();
  const int moves = _dice.between(minMoves, maxMoves);
  const double dx = _dice.between(-8, 8), dy = _dice.between(-8, 8);
  what = (editor().isGum() ? "gum stroke from " : "pen stroke from ") + pointText(p) + ", " +
         std::to_string(moves) + " moves of about (" + std::to_string(static_cast<int>(dx)) + "," +
         std::to_string(static_cast<int>(dy)) + ")";
  down(p);
  for (int i = 0; i < moves; ++i) {
    // Kept on the stage: on a width of 640, a move from 638 by 8 ends at 639, and further ones
    // slide along the edge.
    p = {std::clamp(p.x + dx + _dice.between(-2, 2), 0.0, _stage->stageWidth() - 1.0),
         std::clamp(p.y + dy + _dice.between(-2, 2), 0.0, _stage->stageHeight() - 1.0)};
    move(p);
    frames(1);
  }
  up(p);
}

void Session::tapAction(std::string& what) {
  const Point p = canvasPoint();
  // Within one frame the finger leaves no dot: a press that changes nothing.
  const bool quick = _dice.chance(0.1);
  what = (quick ? "quick tap at " : "tap at ") + pointText(p);
  down(p);
  if (!quick) frames(1);
  up(p);
}

bool Session::gumStrokeAction(std::string& what) {
  if (!collapse() || !waitIdle()) {
    what = "gum stroke";
    return false;
  }
  if (!editor().isGum()) {
    if (!click(*_app->bPenToggle)) {
      what = "gum stroke";
      return false;
    }
    // A press within the touch delay is refused, so the delay from the toggle has to pass before
    // the stroke's first press.
    frames(TOUCH_DELAY_FRAMES);
  }
  strokeAction(what, 2, 24);
  // The stroke is made by now, so neither a busy shell nor a toggle out of reach counts as a
  // refusal. The gum then stays on for the strokes that follow.
  if (!waitIdle()) return true;
  frames(1);
  if (!click(*_app->bPenToggle)) what += ", the pen toggle out of reach";
  return true;
}

bool Session::penToggleAction(std::string& what) {
  what = "pen toggle";
  if (!collapse()) return false;
  const bool before = editor().isGum();
  if (!click(*_app->bPenToggle)) return false;
  // A click that lands may still be refused, so the editor's state before and after it decides.
  what += editor().isGum() != before ? (editor().isGum() ? " -> gum" : " -> pen") : " (refused)";
  return editor().isGum() != before;
}

void Session::pinchAction(std::string& what) {
  Point a = canvasPoint(0);
  const double angle = _dice.unit() * 6.283185307179586;
  const double reach = _dice.between(40, 220);
  Point b{a.x + reach * std::cos(angle), a.y + reach * std::sin(angle)};
  const int steps = _dice.between(3, 14);
  const double spread = _dice.between(-8, 8);  // per step, each finger, along their line
  const double tx = _dice.between(-4, 4), ty = _dice.between(-4, 4);
  what = "pinch " + pointText(a) + " " + pointText(b) + ", " + std::to_string(steps) +
         " steps spreading " + std::to_string(static_cast<int>(spread)) + " moving (" +
         std::to_string(static_cast<int>(tx)) + "," + std::to_string(static_cast<int>(ty)) + ")";
  double zoom = _app->canvas().scaleX();
  down(a);
  if (_dice.chance(0.5)) frames(1);  // the first finger may leave a dot before the second lands
  gesture().touch(SECOND_FINGER, b.x, b.y, TouchPhase::Down);
  const double ux = std::cos(angle), uy = std::sin(angle);
  for (int i = 0; i < steps; ++i) {
    // Both fingers move, so their distance changes by twice the spread: 100 apart with a spread of
    // 5 gives 140 after four steps. A negative spread can carry them past each other.
    a = {a.x - ux * spread + tx, a.y - uy * spread + ty};
    b = {b.x + ux * spread + tx, b.y + uy * spread + ty};
    move(a);
    // Each finger's move is an event of its own, so the zoom is checked after both. HUGE_VAL lifts
    // the bound on a step's size and leaves only the rule that a zoom outside the limits may not
    // go further out.
    zoomStepped(zoom, HUGE_VAL);
    gesture().touch(SECOND_FINGER, b.x, b.y, TouchPhase::Move);
    zoomStepped(zoom, HUGE_VAL);
    frames(1);
  }
  if (_dice.chance(0.5)) {
    up(a);
    gesture().touch(SECOND_FINGER, b.x, b.y, TouchPhase::Up);
  } else {
    // Here the first finger stays down alone for a frame, which must not leave a gesture on.
    gesture().touch(SECOND_FINGER, b.x, b.y, TouchPhase::Up);
    frames(1);
    up(a);
  }
}

void Session::wheelAction(std::string& what) {
  const Point p = canvasPoint(0.3);
  double steps = _dice.between(-6, 6);
  // A zero always becomes half a step, so the wheel does turn; now and then a whole number gets a
  // half too, as 3 to 3.5 or 2.5.
  if (steps == 0 || _dice.chance(0.15)) steps += _dice.chance(0.5) ? 0.5 : -0.5;
  what = "wheel " + std::to_string(steps).substr(0, 5) + " at " + pointText(p);
  double zoom = _app->canvas().scaleX();
  gesture().wheel(p.x, p.y, steps);
  zoomStepped(zoom, TransformGestureRecognizer::WHEEL_STEP_FACTOR);
  frames(1);
}

void Session::panAction(std::string& what) {
  Point p = canvasPoint(0.3);
  const int steps = _dice.between(2, 12);
  const double dx = _dice.between(-30, 30), dy = _dice.between(-30, 30);
  what = "pan from " + pointText(p) + ", " + std::to_string(steps) + " moves of (" +
         std::to_string(static_cast<int>(dx)) + "," + std::to_string(static_cast<int>(dy)) + ")";
  double zoom = _app->canvas().scaleX();
  gesture().pan(p.x, p.y, TouchPhase::Down);
  for (int i = 0; i < steps; ++i) {
    p = {p.x + dx, p.y + dy};
    gesture().pan(p.x, p.y, TouchPhase::Move);
    // With a factor of 1 a pan may not carry the zoom past either limit.
    zoomStepped(zoom, 1);
    frames(1);
  }
  gesture().pan(p.x, p.y, TouchPhase::Up);
}

}  // namespace vexelon::testing::session
