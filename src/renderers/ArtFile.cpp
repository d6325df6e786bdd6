/*
 * Turns finished artwork into the bytes of an image or document, leaving the writing to disk to
 * the caller. The extension of a path picks the format, and the format decides which encoder
 * accepts it: pixel formats take a bitmap that may be shrunk first, vector formats are drawn from
 * the engine's triangles. Each encoder refuses the other's formats with an error, and failures
 * from the libraries below are passed on unchanged.
 */
#include "renderers/ArtFile.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/Dizor.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/raster/Resized.h"
#include "renderers/PDFExport.h"
#include "renderers/SVGRenderer.h"

namespace vexelon {

namespace {

// As the gallery saves its JPEG pictures.
constexpr int JPEG_QUALITY = 95;

}  // namespace

std::optional<ArtFormat> artFormatOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A dot that starts the name marks a hidden file, so ".png" has no format, and a dot in a
  // folder's name was cut off above.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  // The cast to unsigned char matters because tolower is undefined for negative values, which
  // bytes beyond ASCII can be.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return ArtFormat::Png;
  if (ext == "jpg" || ext == "jpeg") return ArtFormat::Jpeg;
  if (ext == "svg") return ArtFormat::Svg;
  if (ext == "pdf") return ArtFormat::Pdf;
  return std::nullopt;
}

Result<std::vector<uint8_t>> encodeArtPicture(ArtFormat format, const BitmapData& full,
                                              int divisor) {
  if (!isRaster(format)) return makeError("a drawing is not a picture of pixels");
  if (full.empty()) return makeError("there is no picture to save");
  // This also keeps zero out of the divisions below.
  if (divisor != 1 && divisor != 2 && divisor != 4)
    return makeError("the size is not 1, 1/2 or 1/4");
  const auto encode = [format](const BitmapData& picture) {
    return format == ArtFormat::Png ? encodePng(picture) : encodeJpeg(picture, JPEG_QUALITY);
  };
  if (divisor == 1) return encode(full);
  // Sides round down but never to nothing: 3 × 1000 at a divisor of 4 becomes 1 × 250.
  auto small =
      resized(full, std::max(1, full.width() / divisor), std::max(1, full.height() / divisor));
  if (!small) return small.error();
  return encode(*small);
}

Result<std::vector<uint8_t>> encodeArtDrawing(ArtFormat format, const Dizor& dizor, int width,
                                              int height, double scaleToOriginal) {
  if (format == ArtFormat::Svg) {
    auto svg = SVGRenderer::render(dizor.triangles(), width, height, scaleToOriginal, dizor);
    if (!svg) return svg.error();
    return std::vector<uint8_t>(svg->begin(), svg->end());
  }
  if (format != ArtFormat::Pdf) return makeError("a picture of pixels is not a drawing");
  auto page = PDFExport::drawPage(dizor, width, height, scaleToOriginal);
  if (!page) return page.error();
  return page->save();
}

}  // namespace vexelon
