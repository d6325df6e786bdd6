#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

class Dizor;

// The files a finished picture can be saved as, chosen by the name's extension.
enum class ArtFormat { Png, Jpeg, Svg, Pdf };

// The format a path's extension asks for, in either case; none for any other or none at all.
std::optional<ArtFormat> artFormatOf(std::string_view path);
inline bool isRaster(ArtFormat f) {
  return f == ArtFormat::Png || f == ArtFormat::Jpeg;
}

// A PNG or JPEG file of the full-size picture made `divisor` (1, 2 or 4) times smaller each
// way, every pixel the average of the ones it stands for.
Result<std::vector<uint8_t>> encodeArtPicture(ArtFormat format, const BitmapData& full,
                                              int divisor);

// An SVG or one-page PDF of the engine's triangles as the last full-size render left them, for a
// width × height photo (the vector exports' drawing: no photo behind, gradients as plain colours).
Result<std::vector<uint8_t>> encodeArtDrawing(ArtFormat format, const Dizor& dizor, int width,
                                              int height, double scaleToOriginal);

}  // namespace vexelon
