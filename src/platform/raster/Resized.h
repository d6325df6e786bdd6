#pragma once

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// The picture drawn smoothly into a new one of width × height (an opaque one stays opaque); a
// large reduction averages the pixels each new one stands for.
Result<BitmapData> resized(const BitmapData& picture, int width, int height);

}  // namespace vexelon
