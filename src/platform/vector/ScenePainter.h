#pragma once

#include <cstdint>

#include "platform/base/Result.h"
#include "platform/raster/Geometry.h"
#include "platform/vector/Rasterizer.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {

// Paints a scene with cairo through `transform` (drawing units to pixels, invertible).
class ScenePainter {
 public:
  // Over premultiplied 32-bit pixels in cairo's ARGB32 layout (0xAARRGGBB words).
  static Status paint(const VectorScene& scene, const Matrix& transform, RenderQuality quality,
                      uint32_t* pixels, int width, int height, int strideBytes);

  // Sets to 255, without anti-aliasing, the 8-bit mask pixels whose centre some opaque fill
  // other than a triangle (VectorScene::Fill::triangle) covers; the mask's pixel (i, j) has its
  // centre at the target's point (originX + i + 0.5, originY + j + 0.5).
  static Status paintOpaqueMask(const VectorScene& scene, const Matrix& transform, uint8_t* mask,
                                int width, int height, int strideBytes, double originX,
                                double originY);
};

}  // namespace vexelon
