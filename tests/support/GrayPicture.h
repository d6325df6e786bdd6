#pragma once

#include <cstdint>
#include <random>

#include "platform/raster/BitmapData.h"
#include "support/Pictures.h"

namespace vexelon::testing {

inline uint32_t gray(int level) {
  return 0xFF000000U | static_cast<uint32_t>(level) * 0x010101U;
}

// An opaque grayscale picture whose level at (x, y) is level(x, y), 0–255.
template <typename Level>
BitmapData grayPicture(int w, int h, Level level) {
  BitmapData b = makePicture(w, h, false, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.setPixel32(x, y, gray(level(x, y)));
  }
  return b;
}

// Seeded noise; mt19937's output is fixed by the standard, so the picture is the same everywhere.
inline BitmapData noisePicture(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  return grayPicture(w, h, [&](int, int) { return static_cast<int>(rng() & 0xFF); });
}

}  // namespace vexelon::testing
