#pragma once

#include <cstdint>

#include "platform/Result.h"
#include "platform/raster/Geometry.h"
#include "platform/vector/Rasterizer.h"
#include "platform/vector/TriangleSeams.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {

// Paints a scene over premultiplied 32-bit pixels in cairo's ARGB32 layout (0xAARRGGBB words),
// through `transform` (drawing units to pixels, invertible) at the given quality.
class ScenePainter {
 public:
  static Status paint(const VectorScene& scene, const TriangleSeams& seams, const Matrix& transform,
                      RenderQuality quality, uint32_t* pixels, int width, int height,
                      int strideBytes);
};

}  // namespace vexelon
