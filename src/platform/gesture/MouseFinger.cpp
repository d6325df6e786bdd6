#include "platform/gesture/MouseFinger.h"

#include "platform/display/Stage.h"
#include "platform/gesture/TransformGestureRecognizer.h"

namespace vexelon {

MouseFinger::MouseFinger(Stage& stage, TransformGestureRecognizer& recognizer)
    : _stage(stage), _recognizer(recognizer) {
  // A press on a control is seen on its way down to it; one on the bare stage at the stage.
  for (const char* type : {Event::MOUSE_DOWN, Event::MOUSE_UP}) {
    const bool down = type == Event::MOUSE_DOWN;
    _listeners.push_back(stage.addEventListener(
        type, [this, down](Event& e) { primary(e, down); }, true));
    _listeners.push_back(stage.addEventListener(type, [this, down](Event& e) {
      if (e.eventPhase() == EventPhase::AtTarget) primary(e, down);
    }));
  }
}

MouseFinger::~MouseFinger() {
  for (const ListenerId id : _listeners) _stage.removeEventListener(id);
}

void MouseFinger::beforeFinger(double x, double y, TouchPhase phase) {
  // The primary finger's own press: the stage had it just now, at this very place.
  if (_state == State::Pending && phase == TouchPhase::Down && x == _x && y == _y) {
    _state = State::Idle;
    _released = false;
    return;
  }
  flush();
}

void MouseFinger::flush() {
  if (_state == State::Pending) {
    _recognizer.touch(ID, _x, _y, TouchPhase::Down);
    _state = State::Held;
  }
  if (_state != State::Held) return;
  const double x = _released ? _upX : _stage.mouseX();
  const double y = _released ? _upY : _stage.mouseY();
  if (x != _x || y != _y) {
    _x = x;
    _y = y;
    _recognizer.touch(ID, x, y, TouchPhase::Move);
  }
  if (_released) {
    _recognizer.touch(ID, x, y, TouchPhase::Up);
    _state = State::Idle;
    _released = false;
  }
}

void MouseFinger::primary(const Event& e, bool down) {
  if (_ignoring) return;
  if (down) {
    flush();  // a release and a press within one frame: the first lift goes first
    _state = State::Pending;
    _released = false;
    _x = e.stageX();
    _y = e.stageY();
  } else if (_state != State::Idle) {
    _released = true;
    _upX = e.stageX();
    _upY = e.stageY();
  }
}

}  // namespace vexelon
