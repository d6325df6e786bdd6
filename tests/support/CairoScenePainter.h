#pragma once

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/Rasterizer.h"

namespace vexelon::testing {

// The drawing as cairo painted it before the scan converter of our own, for the benchmarks: into
// a premultiplied layer (antialias none, fast and good for the three qualities), composited once
// with cairo's own operators; its shared edges let the background through.
Status cairoRasterize(const Graphics& graphics, BitmapData& target, const RasterOptions& options);

// The reference for the rasteriser's differential tests: each fill and stroke's coverage from
// cairo, 8 × 8 times finer and averaged down (its own 15 sample rows a pixel are too coarse along
// nearly level edges), composited in double precision as the layer is meant to be: recording
// order, runs of opaque solid fills with nothing stroked in between summed by coverage (and laid
// over what the run already covers whole), the layer laid on by its blend mode and opacity.
Status coverageReference(const Graphics& graphics, BitmapData& target,
                         const RasterOptions& options);

}  // namespace vexelon::testing
