#pragma once

#include <cstdint>

namespace vexelon {

// One recorded point of a finger stroke, in pixels of the engine's screen-size picture.
struct Dot {
  int32_t x = 0;
  int32_t y = 0;

  friend bool operator==(const Dot&, const Dot&) = default;
};

}  // namespace vexelon
