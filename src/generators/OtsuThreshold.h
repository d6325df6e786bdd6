#pragma once

#include <array>
#include <cstdint>

#include "platform/raster/BitmapData.h"

namespace vexelon {

// Otsu's method: the level that best separates a grayscale picture into two classes.
class OtsuThreshold {
 public:
  // Threshold of the red channel of src, 0–255; ties keep the lowest level.
  static uint32_t apply(const BitmapData& src);
  // The same reduction over a ready histogram of `pixelCount` pixels.
  static uint32_t fromHistogram(const std::array<double, 256>& histogram, double pixelCount);
};

}  // namespace vexelon
