#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "generators/Generator.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// Contours where the grayscale, remapped through a posterization palette, jumps.
class IsolineGenerator {
 public:
  static std::vector<uint32_t> apply(const BitmapData& src, int poster, Generator& scratch);

 private:
  static std::array<double, 256> _palette;
  static int _poster0;
};

}  // namespace vexelon
