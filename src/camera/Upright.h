#pragma once

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// The picture turned upright from its EXIF orientation code (1–8; anything else is taken as
// stored), drawn pixel for pixel into a new opaque picture: w × h, or h × w for the codes that
// swap the axes (5–8). w and h under 1 write a line to the debug log and give an error.
Result<BitmapData> turnUpright(const BitmapData& input, int w, int h, int orientation);

// The same picture, taken over: turned in place where the axes stay (codes 1–4, and anything
// not 5–8), else drawn into a new one and the stored picture released as soon as that exists.
// The photo is never held twice but for the axis-swapping turns.
Result<BitmapData> turnUpright(BitmapData&& input, int orientation);

}  // namespace vexelon
