#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"

namespace vexelon::jpeg {

bool hasSignature(std::span<const uint8_t> bytes);
Result<ImageInfo> probe(std::span<const uint8_t> bytes);
Result<BitmapData> decode(std::span<const uint8_t> bytes);
// Decodes at the smallest of the decoder's own reductions (1/8, 1/4, 3/8, ... of the size) that
// is still at least minWidth × minHeight; whole when none is.
Result<BitmapData> decodeAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight);

}  // namespace vexelon::jpeg
