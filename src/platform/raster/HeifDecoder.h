#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"

namespace vexelon::heif {

// An ISO base media file whose brands name a still HEIF picture (HEVC or AV1 coded).
bool hasSignature(std::span<const uint8_t> bytes);
Result<ImageInfo> probe(std::span<const uint8_t> bytes);
// The primary picture with the file's own rotation, mirror and crop applied.
Result<BitmapData> decode(std::span<const uint8_t> bytes);

}  // namespace vexelon::heif
