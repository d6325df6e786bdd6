#pragma once

#include <cstdint>

#include "platform/raster/BitmapData.h"
#include "platform/raster/Geometry.h"

namespace vexelon {

class DisplayObject;

// One picture of a shown tree, as a compositor (a window's textures) needs it. A tree is a
// list of these, bottom to top; drawing each picture through its transform with its opacity
// shows the tree.
struct DisplayLayer {
  // The object the picture shows: a cached object (with everything inside it), a piece of
  // artwork, or a bitmap (whose own picture this is).
  const DisplayObject* source = nullptr;
  uint64_t sourceId = 0;
  const BitmapData* picture = nullptr;
  // From the picture's pixels to the target's.
  Matrix transform;
  double alpha = 1;
  bool smoothing = true;
  // Changes whenever the picture's pixels change; unchanged, a texture made from the picture
  // is still good.
  uint64_t version = 0;
};

}  // namespace vexelon
