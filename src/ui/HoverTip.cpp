/*
 * Compares the stage's mouse position with the last one each frame, counting the frames without a
 * change; a move restarts the count, and a press holds it off until the next move.
 */
#include "ui/HoverTip.h"

#include "platform/display/DisplayObject.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Stage.h"

namespace vexelon {

HoverTip::HoverTip(Stage& stage) : _stage(stage), _x(stage.mouseX()), _y(stage.mouseY()) {}

void HoverTip::pressed() {
  _x = _stage.mouseX();
  _y = _stage.mouseY();
  _moved = false;
}

void HoverTip::frame() {
  const double x = _stage.mouseX();
  const double y = _stage.mouseY();
  if (x != _x || y != _y) {
    _x = x;
    _y = y;
    _still = 0;
    _moved = true;
    return;
  }
  // _still climbs past REST_FRAMES without a reset, so the equality holds once per rest.
  if (!_moved || ++_still != REST_FRAMES) return;
  if (const std::string text = nameAt(x, y); !text.empty() && onRest) onRest(text);
}

std::string HoverTip::nameAt(double x, double y) const {
  if (!nameOf) return {};
  // The press's target may be a part of the control.
  for (const DisplayObject* o = &_stage.pressTargetAt(x, y); o != nullptr; o = o->parent()) {
    if (std::string text = nameOf(*o); !text.empty()) return text;
  }
  return {};
}

}  // namespace vexelon
