#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "platform/raster/BitmapData.h"
#include "triangulation/Site.h"

namespace vexelon {

// A stroke followed before its release, dot by dot: the sites a pen's trail would add (those
// drawSite takes, in the trail's order, each against the occupancy its predecessors leave) or
// the sites a gum's trail would erase. The engine fills it in and triangulates the store as the
// release would leave it; the store itself is not touched.
struct StrokeTrial {
  // The occupancy map and the render dots as the added sites leave them.
  BitmapData occupancy;
  BitmapData dots;
  std::vector<Site> added;
  std::unordered_set<const Site*> removed;
  // How many of the trail's dots have been taken in.
  size_t dotsSeen = 0;
};

}  // namespace vexelon
