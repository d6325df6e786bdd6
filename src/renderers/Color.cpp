#include "renderers/Color.h"

#include <cmath>
#include <numbers>

namespace vexelon {

namespace {

uint32_t red(uint32_t c) {
  return (c >> 16) & 0xFF;
}
uint32_t green(uint32_t c) {
  return (c >> 8) & 0xFF;
}
uint32_t blue(uint32_t c) {
  return c & 0xFF;
}

// Written so that not-a-number lands on 0 rather than reaching the integer conversion.
double clampUnit(double v) {
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

uint32_t toByte(double unit) {
  return static_cast<uint32_t>(clampUnit(unit) * 255);
}

}  // namespace

double Color::rgb2LumNum(uint32_t c) {
  return static_cast<double>(red(c) + green(c) + blue(c)) / 3;
}

uint32_t Color::rgb2lum(uint32_t c) {
  return (red(c) + green(c) + blue(c)) / 3;
}

void Color::rgbhex2hsl(uint32_t c, HSL& hsl) {
  // Divided by 256, not 255: the renderers' colours all carry the resulting one-step shift.
  const double r = red(c) / 256.0;
  const double g = green(c) / 256.0;
  const double b = blue(c) / 256.0;
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  const double u = -0.14713769751693 * r - 0.28886230248307 * g + 0.436 * b;
  const double v = 0.615 * r - 0.5149857346647646 * g - 0.10001426533523537 * b;
  // ±π folds to 0; adding 0 turns the −0 of −π into +0.
  hsl.hue = std::fmod(std::atan2(v, u), std::numbers::pi) + 0.0;
  hsl.saturation = std::sqrt(u * u + v * v);
  hsl.luminance = y;
}

uint32_t Color::hsl2rgbhex(double h, double s, double l) {
  const double u = std::cos(h) * s;
  const double v = std::sin(h) * s;
  const double r = l + 1.1398373983739838 * v;
  const double g = l - 0.39465170435897035 * u - 0.5805986066674976 * v;
  const double b = l + 2.0321109174311927 * u;
  return toByte(r) << 16 | toByte(g) << 8 | toByte(b);
}

uint32_t Color::rgb2hex(uint32_t r, uint32_t g, uint32_t b) {
  return (r << 16 | g << 8 | b) & 0xFFFFFF;
}

uint32_t Color::checkRGB(uint32_t c) {
  return c & 0xFFFFFF;
}

}  // namespace vexelon
