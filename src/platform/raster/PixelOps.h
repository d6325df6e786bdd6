#pragma once

// Small pixel helpers shared by the picture's implementation files; not part of the API.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/raster/Geometry.h"

namespace vexelon::pixel {

constexpr uint32_t ALPHA_MASK = 0xFF000000u;

inline uint32_t alpha(uint32_t p) {
  return p >> 24;
}
inline uint32_t red(uint32_t p) {
  return (p >> 16) & 0xFF;
}
inline uint32_t green(uint32_t p) {
  return (p >> 8) & 0xFF;
}
inline uint32_t blue(uint32_t p) {
  return p & 0xFF;
}
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Cairo's pixels carry their colour multiplied by their alpha; ours do not.
inline uint32_t premultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
}

inline uint32_t unpremultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  const auto div = [a](uint32_t c) { return std::min<uint32_t>((c * 255 + a / 2) / a, 255); };
  return a << 24 | div((p >> 16) & 0xFF) << 16 | div((p >> 8) & 0xFF) << 8 | div(p & 0xFF);
}

// Rounds to nearest (halves up) and clamps to a channel value.
inline uint32_t toChannel(double v) {
  if (!(v > 0)) return 0;  // also catches NaN
  if (v >= 254.5) return 255;
  return static_cast<uint32_t>(v + 0.5);
}

// Unpremultiplied source-over: the result's colour is the alpha-weighted mean of both.
inline uint32_t blendOver(uint32_t dst, uint32_t src) {
  const uint32_t sa = alpha(src);
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const uint32_t dw = alpha(dst) * (255 - sa);  // the destination's weight, scaled by 255
  const uint32_t sw = sa * 255;
  const uint32_t total = sw + dw;
  const uint32_t half = total / 2;
  const uint32_t r = (red(src) * sw + red(dst) * dw + half) / total;
  const uint32_t g = (green(src) * sw + green(dst) * dw + half) / total;
  const uint32_t b = (blue(src) * sw + blue(dst) * dw + half) / total;
  return pack((total + 127) / 255, r, g, b);
}

// Intersects r with [0, w) × [0, h); an empty result has width and height 0.
inline Rect clipRect(const Rect& r, int w, int h) {
  const int64_t x0 = std::max<int64_t>(r.x, 0);
  const int64_t y0 = std::max<int64_t>(r.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{r.x} + r.width, w);
  const int64_t y1 = std::min<int64_t>(int64_t{r.y} + r.height, h);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

// Sizes a large scratch buffer; false when memory runs out, so that the caller can give up and
// leave its picture unchanged.
template <typename T>
bool tryResize(std::vector<T>& v, size_t n) {
  try {
    v.resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace vexelon::pixel
