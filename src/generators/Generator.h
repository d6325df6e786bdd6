#pragma once

#include "platform/raster/BitmapData.h"

namespace vexelon {

// The two off-screen pictures every map analysis draws into; their contents mean something only
// until the next analysis runs. Each engine owns one pair, so engines never see each other's.
class Generator {
 public:
  BitmapData ofscr0;
  BitmapData ofscr1;
};

}  // namespace vexelon
