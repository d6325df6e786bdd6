#pragma once

#include <cstdint>
#include <limits>

#include "platform/sdl/PointerPhase.h"

namespace vexelon {

// One finger on a touch screen, in stage pixels. A finger keeps its id from down to up; ids
// are unique per touch device. The mouse's left button comes as one more finger, on a device
// of its own, so that whoever follows fingers follows the mouse the same way.
struct TouchInput {
  // No touch device hands out this id.
  static constexpr int64_t MOUSE_DEVICE = std::numeric_limits<int64_t>::min();

  bool isMouse() const { return device == MOUSE_DEVICE; }

  int64_t device = 0;
  int64_t id = 0;
  double x = 0;
  double y = 0;
  PointerPhase phase = PointerPhase::Down;
};

}  // namespace vexelon
