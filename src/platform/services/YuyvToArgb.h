#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// Converts a YUYV 4:2:2 frame (Y0 U Y1 V per pair of pixels, rows bytesPerLine apart) into an
// opaque picture with ITU-R BT.601 limited range (Y 16–235, U and V 16–240), the colours of
// webcams and standard-definition video. `out` is reused when it has the size already. A width
// that is odd or a frame too short for the size gives an error and leaves `out` as it was.
Status yuyvToArgb(std::span<const uint8_t> frame, int width, int height, size_t bytesPerLine,
                  BitmapData& out);

}  // namespace vexelon
