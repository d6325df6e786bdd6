#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"

namespace vexelon::png {

bool hasSignature(std::span<const uint8_t> bytes);
Result<ImageInfo> probe(std::span<const uint8_t> bytes);
Result<BitmapData> decode(std::span<const uint8_t> bytes);
// The TIFF structure in the file's eXIf chunk, a view into bytes; empty when there is none.
std::span<const uint8_t> exifTiff(std::span<const uint8_t> bytes);

}  // namespace vexelon::png
