#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/BitmapData.h"

namespace vexelon {

// Divides the grayscale into quarters wherever its brightness varies and marks the corners of
// the final zones: 0xFFFFFFFF at marked corners, 0xFF000000 elsewhere.
class FractalDivGenerator {
 public:
  static constexpr double THRESHOLD = 16;
  static constexpr uint32_t MINIMUM_SIZE = 8;

  static std::vector<uint32_t> apply(const BitmapData& src);
};

}  // namespace vexelon
