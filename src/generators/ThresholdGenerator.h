#pragma once

#include <cstdint>
#include <vector>

#include "generators/Generator.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// The one-pixel contour around every region brighter than a threshold.
class ThresholdGenerator {
 public:
  static std::vector<uint32_t> apply(const BitmapData& src, uint32_t threshold, Generator& scratch);
};

}  // namespace vexelon
