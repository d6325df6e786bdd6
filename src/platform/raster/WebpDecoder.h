#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"

namespace vexelon::webp {

bool hasSignature(std::span<const uint8_t> bytes);
Result<ImageInfo> probe(std::span<const uint8_t> bytes);
// A still picture, or the first frame of an animation on its canvas.
Result<BitmapData> decode(std::span<const uint8_t> bytes);
// The TIFF structure in the file's EXIF chunk, a view into bytes; empty when there is none.
std::span<const uint8_t> exifTiff(std::span<const uint8_t> bytes);

}  // namespace vexelon::webp
