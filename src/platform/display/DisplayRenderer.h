#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Result.h"
#include "platform/display/DisplayLayer.h"
#include "platform/display/DisplayObject.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// Draws display trees. Every object with cacheAsBitmap set, and every piece of artwork outside
// such an object, is drawn from a picture made at the resolution it is shown at; the picture is
// made again only when what it shows changes or it is shown at another scale, never because it
// moved, turned or faded. Bitmaps are shown from their own pictures.
class DisplayRenderer {
 public:
  // Pictures larger than this on a side are made at a lower resolution.
  static constexpr int MAX_PICTURE_SIDE = 8192;

  // The pictures that show `root` drawn through `matrix`, which takes the place of root's own
  // position, scale, rotation and opacity (root is drawn even when hidden), bottom to top.
  // Out-of-date pictures are made first. The pointers stay valid until the tree next changes.
  // On a failure the error of the first picture that could not be made is returned; the other
  // pictures are listed all the same.
  static Status collectLayers(DisplayObject& root, const Matrix& matrix,
                              std::vector<DisplayLayer>& out);
  // Lays root's pictures over the target.
  static Status render(DisplayObject& root, BitmapData& target, const Matrix& matrix = {});

  // How many pictures have been made since the program started.
  static uint64_t rasterizations();

 private:
  class Walk;
};

}  // namespace vexelon
