#pragma once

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

}  // namespace vexelon
