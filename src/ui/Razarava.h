#pragma once

#include <cstdint>

#include "platform/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// The shell's helpers for reusing pictures between frames.
class Razarava {
 public:
  static Status recycleBitmapData(BitmapData& dst, int w, int h, bool transparent);
  static Status recycleBitmapDataAndFill(BitmapData& dst, int w, int h, bool transparent,
                                         uint32_t fillColor);
};

}  // namespace vexelon
