#pragma once

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/Geometry.h"
#include "platform/vector/Graphics.h"

namespace vexelon {

enum class BlendMode { Normal, Add, Multiply };
// Low: no anti-aliasing (pixel centres); medium and high: the exact area each pixel covers.
enum class RenderQuality { Low, Medium, High };

struct RasterOptions {
  Matrix transform;  // from drawing coordinates to target pixels
  double alpha = 1;  // opacity of the whole layer
  BlendMode blend = BlendMode::Normal;
  RenderQuality quality = RenderQuality::High;
  // The target's pixel (0, 0) is the picture's pixel (originX, originY): a band of a larger
  // picture gets the same bytes as the same rows drawn whole.
  int originX = 0;
  int originY = 0;
};

// Flattens the drawing (its own fills and strokes cover one another normally) and composites it
// once into the target: "normal" lays it over by coverage × opacity; "add" adds its channels,
// weighted by coverage × opacity, capped at 255; "multiply" multiplies the target's channels by
// the layer's / 255, weighted by coverage × opacity. Where opaque solid fills meet, their
// anti-aliased edges let nothing of the target through. Points that are not finite numbers are
// skipped. Safe to call from several threads at once, each on its own target. Fails, leaving
// the target unchanged, for an empty target, a window past the int range, a transform that is
// not finite, an opacity that is not a number, or when memory runs out.
Status rasterize(const Graphics& graphics, BitmapData& target, const RasterOptions& options);

}  // namespace vexelon
