#pragma once

#include "platform/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/Geometry.h"
#include "platform/vector/Graphics.h"

namespace vexelon {

enum class BlendMode { Normal, Add, Multiply };
// Low: no anti-aliasing; medium: coarse; high: the finest.
enum class RenderQuality { Low, Medium, High };

struct RasterOptions {
  Matrix transform;  // from drawing coordinates to target pixels
  double alpha = 1;  // opacity of the whole layer
  BlendMode blend = BlendMode::Normal;
  RenderQuality quality = RenderQuality::High;
};

// Flattens the drawing (its own fills and strokes cover one another normally) and composites it
// once into the target: "normal" lays it over by coverage × opacity; "add" adds its channels,
// weighted by coverage × opacity, capped at 255; "multiply" multiplies the target's channels by
// the layer's / 255, weighted by coverage × opacity.
Status rasterize(const Graphics& graphics, BitmapData& target, const RasterOptions& options);

}  // namespace vexelon
