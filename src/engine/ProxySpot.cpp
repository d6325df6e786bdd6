/*
 * Makes two black squares of equal size, one with a filled disc of OCCUPIED painted on it pixel by
 * pixel.
 */
#include "engine/ProxySpot.h"

namespace vexelon {

BitmapData ProxySpot::on() {
  BitmapData spot = std::move(BitmapData::create(SIZE, SIZE, false, 0xFF000000).value());
  constexpr int rr = OFFSET * OFFSET;
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const int dx = x - OFFSET;
      const int dy = y - OFFSET;
      // Compares squares, so no root is needed; a pixel exactly OFFSET away, such as dx = -OFFSET,
      // dy = 0, still counts as inside.
      if (dx * dx + dy * dy <= rr) spot.setPixel32(x, y, OCCUPIED);
    }
  }
  return spot;
}

BitmapData ProxySpot::off() {
  return std::move(BitmapData::create(SIZE, SIZE, false, 0xFF000000).value());
}

}  // namespace vexelon
