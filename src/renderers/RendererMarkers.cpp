// The markers drawn instead of triangles while there are only one or two sites: X marks and a
// one-pixel line, straight into the target's pixels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "renderers/Renderer.h"

namespace vexelon {

namespace {

constexpr uint32_t MARKER_COLOR = 0xFFFFFF;
// 16.16 fixed point: one pixel, and the half that makes j >> 16 round to the nearest pixel.
constexpr int64_t ONE = 65536;
constexpr int64_t HALF = 0x8000;

// Coordinates in 64 bits, so that a marker near the 32-bit limits cannot overflow; pixels
// outside the target are skipped.
void setPixelClipped(BitmapData& dst, int64_t x, int64_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= dst.width() || y >= dst.height()) return;
  dst.setPixel(static_cast<int>(x), static_cast<int>(y), rgb);
}

}  // namespace

void Renderer::drawX(BitmapData& dst, int x, int y) {
  for (const int64_t k : {2, 4, 6}) {
    setPixelClipped(dst, x - k, y - k, MARKER_COLOR);
    setPixelClipped(dst, x + k, y - k, MARKER_COLOR);
    setPixelClipped(dst, x - k, y + k, MARKER_COLOR);
    setPixelClipped(dst, x + k, y + k, MARKER_COLOR);
  }
}

// A 16.16 fixed-point DDA ("Extremely Fast Line Algorithm", variant E, Po-Han Lin): one pixel
// per step along the longer axis, both end points included.
void Renderer::zefla(BitmapData& dst, int x0, int y0, int x1, int y1, uint32_t c) {
  int64_t shortLen = int64_t{y1} - y0;
  int64_t longLen = int64_t{x1} - x0;
  const bool yLonger = std::llabs(shortLen) > std::llabs(longLen);
  if (yLonger) std::swap(shortLen, longLen);
  // Integer division truncates toward zero; |inc| ≤ ONE since the short side is not longer.
  const int64_t inc = longLen == 0 ? 0 : shortLen * ONE / longLen;
  const int64_t along0 = yLonger ? y0 : x0;
  const int64_t j0 = HALF + (yLonger ? int64_t{x0} : int64_t{y0}) * ONE;
  const int64_t size = yLonger ? dst.height() : dst.width();
  const int64_t dir = longLen > 0 ? 1 : -1;
  // Step k sits at along0 + dir·k with j = j0 + dir·k·inc (the loop's j += inc or j −= inc).
  // Only the steps inside the target along the long axis are visited, so a line far larger
  // than the target costs no more than one across it.
  int64_t kFirst = 0;
  int64_t kLast = std::llabs(longLen);
  if (dir > 0) {
    kFirst = std::max(kFirst, -along0);
    kLast = std::min(kLast, size - 1 - along0);
  } else {
    kFirst = std::max(kFirst, along0 - (size - 1));
    kLast = std::min(kLast, along0);
  }
  const uint32_t rgb = c & 0xFFFFFF;
  for (int64_t k = kFirst; k <= kLast; ++k) {
    const int64_t along = along0 + dir * k;
    const int64_t across = (j0 + dir * k * inc) >> 16;
    if (yLonger) {
      setPixelClipped(dst, across, along, rgb);
    } else {
      setPixelClipped(dst, along, across, rgb);
    }
  }
}

}  // namespace vexelon
