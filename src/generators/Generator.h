#pragma once

#include "platform/raster/BitmapData.h"

namespace vexelon {

// The two off-screen pictures every map analysis draws into; their contents mean something only
// until the next analysis runs.
class Generator {
 public:
  static BitmapData ofscr0;
  static BitmapData ofscr1;
};

}  // namespace vexelon
