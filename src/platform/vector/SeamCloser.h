#pragma once

#include <cstdint>

#include "platform/base/Result.h"
#include "platform/raster/Geometry.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {

// Anti-aliased fills that meet along an edge each cover the edge's pixels in part, and laid
// over one another they let a trace of what lies under them through (coverages a and 1 − a
// give 1 − a(1 − a), not 1): the background shows along every shared edge of a triangulation.
// Where opaque fills cover a whole pixel nothing can show through, so after painting, every
// partly transparent layer pixel that the union of the opaque fills covers whole becomes
// opaque with its colour kept (unpremultiplied); that colour is already the fills' mix by area,
// the later fill weighted a little more. Covered whole means that the union, sampled without
// anti-aliasing, holds the pixel's four corners, each taken a hair up and left of the corner so
// that a boundary along a pixel edge (the picture's right and bottom border under integer
// sites) counts for the pixel before it; beyond the picture's left and top edges the union is
// taken to go on as it does just inside them. Pixels that the union covers in part keep their
// anti-aliased transparency, and no edge moves. Seams can still show in a pixel that the union
// covers only in part, or whose top or left side lies on the union's edge inside the picture.
class SeamCloser {
 public:
  // layer: the painted premultiplied ARGB32 pixels, `layerWidth` to a row; r: the part that
  // the scene can have painted, inside the layer.
  static Status close(const VectorScene& scene, const Matrix& transform, uint32_t* layer,
                      int layerWidth, const Rect& r);
};

}  // namespace vexelon
