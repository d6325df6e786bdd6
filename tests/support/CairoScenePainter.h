#pragma once

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/Rasterizer.h"

namespace vexelon::testing {

// The reference the scan converter is measured against: the drawing painted by cairo into a
// premultiplied layer (antialias none, fast and good for the three qualities) and composited
// once with cairo's own operators. With `sumRuns`, consecutive opaque triangles with nothing
// stroked in between are added up in a group (cairo's "add") that is then laid over as one: what
// the mosaic's shared edges should look like, without cairo's background showing through them.
Status cairoRasterize(const Graphics& graphics, BitmapData& target, const RasterOptions& options,
                      bool sumRuns = true);

// The reference for the rasteriser's differential tests: each fill and stroke's coverage from
// cairo, 4 × 4 times finer and averaged down (its own 15 sample rows a pixel are too coarse along
// nearly level edges), composited in double precision as the layer is meant to be: recording
// order, runs of opaque solid fills with nothing stroked in between summed by coverage (and laid
// over what the run already covers whole), the layer laid on by its blend mode and opacity.
Status coverageReference(const Graphics& graphics, BitmapData& target,
                         const RasterOptions& options);

}  // namespace vexelon::testing
