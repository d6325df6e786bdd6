#pragma once

#include <cstdint>

#include "renderers/HSL.h"

namespace vexelon {

// Conversions of packed 0xRRGGBB colours; the top byte of an argument is ignored and every
// packed result has it clear.
class Color {
 public:
  // The mean of the three 8-bit channels, 0 to 255.
  static double rgb2LumNum(uint32_t c);
  // The same mean truncated.
  static uint32_t rgb2lum(uint32_t c);
  // Channels are read as level / 256, so white has luminance 255/256.
  static void rgbhex2hsl(uint32_t c, HSL& hsl);
  // Channels are clamped to [0, 1] one by one (not-a-number counts as 0), then scaled by 255 and
  // truncated: a round trip through rgbhex2hsl lowers each channel by about one step.
  static uint32_t hsl2rgbhex(double h, double s, double l);
  // Channels are expected in 0–255.
  static uint32_t rgb2hex(uint32_t r, uint32_t g, uint32_t b);
  static uint32_t checkRGB(uint32_t c);
};

}  // namespace vexelon
