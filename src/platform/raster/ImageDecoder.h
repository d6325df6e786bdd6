#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageFormat.h"

namespace vexelon {

struct ImageInfo {
  ImageFormat format = ImageFormat::Unknown;
  int width = 0;
  int height = 0;
  bool transparent = false;
};

// The format by its signature alone; nothing else is read.
ImageFormat sniffImageFormat(std::span<const uint8_t> bytes);

// Reads the format and the declared size from the header alone, without decoding.
Result<ImageInfo> probeImage(std::span<const uint8_t> bytes);

// Decodes a JPEG, PNG, HEIF or WebP into 8-bit pixels; transparent when the file has alpha.
// Pixels come in stored order (no EXIF rotation), except that a HEIF picture comes out with
// its own rotation, mirror and crop applied, as the format requires. An animated WebP gives
// its first frame. The declared size is checked against BitmapData::MAX_PIXELS before
// anything is allocated. Truncated or corrupt data gives an error, never a partial picture.
Result<BitmapData> decodeImage(std::span<const uint8_t> bytes);

// The same, for a picture that will be shown at minWidth × minHeight or less: a JPEG is decoded
// at the smallest of libjpeg's reductions (down to 1/8 of the size) that still covers that size;
// other formats come whole. Either way the picture comes in stored order and is never smaller
// than asked unless the file is. A baseline JPEG (a camera's) decodes several times faster so;
// a progressive one still reads every scan and gains less.
Result<BitmapData> decodeImageAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight);

// The TIFF structure of the EXIF data a WebP file keeps in its own chunk (a view into bytes,
// starting at the byte-order mark); empty for other formats or when there is none.
std::span<const uint8_t> webpExifTiff(std::span<const uint8_t> bytes);

// The same for a PNG file's eXIf chunk.
std::span<const uint8_t> pngExifTiff(std::span<const uint8_t> bytes);

}  // namespace vexelon
