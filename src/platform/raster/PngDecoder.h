#pragma once

#include <cstdint>
#include <span>

#include "platform/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"

namespace vexelon::png {

bool hasSignature(std::span<const uint8_t> bytes);
Result<ImageInfo> probe(std::span<const uint8_t> bytes);
Result<BitmapData> decode(std::span<const uint8_t> bytes);

}  // namespace vexelon::png
