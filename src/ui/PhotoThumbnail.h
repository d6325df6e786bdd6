#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// A small upright copy of a photo file's picture, for the picker's grid: turned and mirrored by
// its EXIF orientation the way the photo itself is when taken in (readPhoto), and reduced,
// keeping its proportions, to fit maxWidth × maxHeight. Never enlarged. A project's file gives
// its preview of the art. Bad or unreadable bytes give an error.
Result<BitmapData> makePhotoThumbnail(std::span<const uint8_t> bytes, int maxWidth, int maxHeight);

}  // namespace vexelon
