#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/raster/BitmapData.h"

namespace vexelon::testing {

// A picture for a fixture; the size must be valid.
inline BitmapData makePicture(int w, int h, bool transparent, uint32_t fill = 0) {
  Result<BitmapData> r = BitmapData::create(w, h, transparent, fill);
  EXPECT_TRUE(r.ok()) << r.error().message;
  return std::move(r).value();
}

}  // namespace vexelon::testing
