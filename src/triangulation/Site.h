#pragma once

#include <cstdint>

namespace vexelon {

// One point of the triangulation, in pixels of the screen-size original.
struct Site {
  uint32_t color = 0;
  int32_t x = 0;
  int32_t y = 0;
};

}  // namespace vexelon
