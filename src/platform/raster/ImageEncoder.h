#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// A PNG of the picture: RGB for opaque pictures, RGBA for transparent ones.
Result<std::vector<uint8_t>> encodePng(const BitmapData& picture);

// A baseline JPEG of an opaque picture (alpha is dropped), quality 1–100.
Result<std::vector<uint8_t>> encodeJpeg(const BitmapData& picture, int quality = 92);

// An 8-bit gray PNG of width × height levels, row by row.
Result<std::vector<uint8_t>> encodeGrayPng(std::span<const uint8_t> levels, int width, int height);

}  // namespace vexelon
