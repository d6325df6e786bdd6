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

}  // namespace vexelon::testing
