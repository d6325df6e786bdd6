#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/Dizor.h"
#include "platform/raster/BitmapData.h"
#include "support/Pictures.h"

namespace vexelon::testing {

// A picture whose every pixel tells where it is: 0xFF000000 | x << 12 | y.
inline BitmapData positionPicture(int w, int h) {
  BitmapData b = testing::makePicture(w, h, false, 0xFF000000);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel32(x, y, 0xFF000000U | static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y));
    }
  }
  return b;
}

inline uint32_t positionColor(int x, int y) {
  return 0xFF000000U | static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y);
}

// An engine that has eaten a w × h picture on a w × h screen, so that it works at scale 1.
inline void eatAtScaleOne(Dizor& dizor, const BitmapData& photo) {
  const auto s = dizor.eat(photo, photo.width(), photo.height());
  ASSERT_TRUE(s.ok()) << s.error().message;
  ASSERT_EQ(s.value(), 1.0);
}

}  // namespace vexelon::testing
