#pragma once

#include <cstdint>
#include <span>

#include "platform/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

enum class ImageFormat { Unknown, Jpeg, Png };

struct ImageInfo {
  ImageFormat format = ImageFormat::Unknown;
  int width = 0;
  int height = 0;
  bool transparent = false;
};

// Reads the format and the declared size from the header alone, without decoding.
Result<ImageInfo> probeImage(std::span<const uint8_t> bytes);

// Decodes a JPEG or PNG into stored-order pixels (no EXIF rotation). The declared size is
// checked against BitmapData::MAX_PIXELS before anything is allocated. Truncated or corrupt
// data gives an error, never a partial picture.
Result<BitmapData> decodeImage(std::span<const uint8_t> bytes);

}  // namespace vexelon
