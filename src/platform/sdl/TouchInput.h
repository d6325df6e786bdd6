#pragma once

#include <cstdint>

#include "platform/sdl/PointerPhase.h"

namespace vexelon {

// One finger on a touch screen, in stage pixels. A finger keeps its id from down to up; ids
// are unique per touch device.
struct TouchInput {
  int64_t device = 0;
  int64_t id = 0;
  double x = 0;
  double y = 0;
  PointerPhase phase = PointerPhase::Down;
};

}  // namespace vexelon
