#pragma once

#include <string>
#include <utility>

namespace vexelon {

class DisplayObject;

enum class EventPhase { None, Capturing, AtTarget, Bubbling };

// A notification travelling through the display tree. An event dispatched on an object first
// visits its ancestors from the top down (capturing), then the object itself (at target), then,
// if it bubbles, the ancestors again from the parent up (bubbling).
class Event {
 public:
  static constexpr const char* ENTER_FRAME = "enterFrame";
  static constexpr const char* RESIZE = "resize";
  static constexpr const char* ADDED_TO_STAGE = "addedToStage";
  static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
  static constexpr const char* MOUSE_DOWN = "mouseDown";
  static constexpr const char* MOUSE_UP = "mouseUp";
  static constexpr const char* CLICK = "click";

  explicit Event(std::string type, bool bubbles = false)
      : _type(std::move(type)), _bubbles(bubbles) {}
  // A press, release or click at a stage position; these bubble.
  static Event pointer(std::string type, double stageX, double stageY) {
    Event e(std::move(type), true);
    e._stageX = stageX;
    e._stageY = stageY;
    return e;
  }

  const std::string& type() const { return _type; }
  bool bubbles() const { return _bubbles; }
  EventPhase eventPhase() const { return _phase; }
  // The object the event was dispatched on, and the one whose listeners run now.
  DisplayObject* target() const { return _target; }
  DisplayObject* currentTarget() const { return _currentTarget; }
  double stageX() const { return _stageX; }
  double stageY() const { return _stageY; }

  // The remaining listeners of the current object still run; no further object is visited.
  void stopPropagation() { _stopped = true; }
  // Not even the remaining listeners of the current object run.
  void stopImmediatePropagation() {
    _stopped = true;
    _stoppedImmediately = true;
  }
  bool propagationStopped() const { return _stopped; }
  bool immediatePropagationStopped() const { return _stoppedImmediately; }

 private:
  friend class DisplayObject;

  std::string _type;
  bool _bubbles = false;
  EventPhase _phase = EventPhase::None;
  DisplayObject* _target = nullptr;
  DisplayObject* _currentTarget = nullptr;
  double _stageX = 0;
  double _stageY = 0;
  bool _stopped = false;
  bool _stoppedImmediately = false;
};

}  // namespace vexelon
