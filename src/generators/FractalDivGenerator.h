#pragma once

#include <cstdint>
#include <vector>

#include "generators/Generator.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// Divides the grayscale into quarters wherever its brightness varies and marks the corners of
// the final zones: 0xFFFFFFFF at marked corners, 0xFF000000 elsewhere.
class FractalDivGenerator {
 public:
  static constexpr double THRESHOLD = 16;
  static constexpr uint32_t MINIMUM_SIZE = 8;

  static std::vector<uint32_t> apply(const BitmapData& src, Generator& scratch);

 private:
  // Real coordinates: halving a side that is not a power of two gives fractions.
  struct Zone {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
  };

  static void divideCheck(double zoneX, double zoneY, double zoneWidth, double zoneHeight);
  static double getStandardDeviation(const Zone& zone);
  static void draw(const Zone& zone);

  static const BitmapData* _src;
  static BitmapData* _dst;
  static Zone _zone;
};

}  // namespace vexelon
