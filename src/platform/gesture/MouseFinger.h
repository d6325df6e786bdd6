#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/display/EventListeners.h"
#include "platform/gesture/TouchPhase.h"

namespace vexelon {

class Event;
class Stage;
class TransformGestureRecognizer;

// The mouse's left button as one more finger for the recogniser, so that a stroke drawn with it
// counts as one tracked touch, as a finger's does.
//
// The window gives that button to the stage alone, and gives the primary finger to the stage
// and then, at once, to its finger callback. So a stage press that no finger report at the same
// place follows is the mouse's. The mouse's press, moves and release reach the recogniser at the
// next flush() (call it at the start of every frame) or the next finger report: always after
// the stage has handled them, as the shell needs.
//
// Both must outlive this object, which listens to the stage's presses and releases.
class MouseFinger {
 public:
  // The recogniser's id for the mouse, far from any id a touch device hands out.
  static constexpr int64_t ID = std::numeric_limits<int64_t>::min();

  MouseFinger(Stage& stage, TransformGestureRecognizer& recognizer);
  ~MouseFinger();
  MouseFinger(const MouseFinger&) = delete;
  MouseFinger& operator=(const MouseFinger&) = delete;

  // Call before handing a finger report to the recogniser.
  void beforeFinger(double x, double y, TouchPhase phase);
  // Hands the mouse's pending press, its position and its release to the recogniser.
  void flush();
  // While on, stage presses are not the mouse's (the keyboard presses controls by itself).
  void setIgnoring(bool on) { _ignoring = on; }

 private:
  enum class State { Idle, Pending, Held };

  void primary(const Event& e, bool down);

  Stage& _stage;
  TransformGestureRecognizer& _recognizer;
  std::vector<ListenerId> _listeners;
  bool _ignoring = false;
  State _state = State::Idle;
  bool _released = false;
  double _x = 0, _y = 0;
  double _upX = 0, _upY = 0;
};

}  // namespace vexelon
