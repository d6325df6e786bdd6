#pragma once

#include "platform/raster/BitmapData.h"

namespace vexelon {

// The two stamps of the occupancy map: 13 × 13 squares placed with their top-left corner six
// pixels above and left of a site, so that a disc of radius 6 (a tap's removal radius) around
// the site refuses new sites.
class ProxySpot {
 public:
  static constexpr int SIZE = 13;
  static constexpr int OFFSET = 6;
  static constexpr uint32_t OCCUPIED = 0xFFFFFFFF;

  static BitmapData on();
  static BitmapData off();
};

}  // namespace vexelon
