#pragma once

#include <numbers>

namespace vexelon {

// A colour in polar luma/chroma form (BT.601 YUV with (U, V) as angle and length). Callers reuse
// one record as scratch for a whole pass.
struct HSL {
  // The chroma length of the most saturated colours the renderers aim for.
  static constexpr double SATURATION_MAX = 1 / std::numbers::sqrt2;

  double hue = 0;         // radians, in (−π, π)
  double saturation = 0;  // √(U² + V²): 0 for greys
  double luminance = 0;   // Y: 0 for black to 255/256 for white
};

}  // namespace vexelon
