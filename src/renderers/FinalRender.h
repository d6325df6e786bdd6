#pragma once

#include <functional>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

class Dizor;

// The picture at the photo's full resolution: the current triangles in the current render
// settings over the full-size photo, the triangle layer scaled by scaleToOriginal, at the
// finest quality. Fails on an empty photo, a scale that is not a positive number, or a target
// that cannot be made.
Result<BitmapData> finalRender(Dizor& dizor, const BitmapData& original0, double scaleToOriginal);

// The same into an existing target, which is kept when it already has the photo's size and
// replaced otherwise; on failure the target is left as it was.
Status finalRenderInto(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                       BitmapData& dst0);

// The same picture made band by band, on every core, each finished band handed to `sink` in order
// from the top (its first row is the picture's row y0); the whole picture never exists at once.
// Stops at the first failure, the sink's included.
Status finalRenderBands(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                        const std::function<Status(const BitmapData& band, int y0)>& sink);

}  // namespace vexelon
