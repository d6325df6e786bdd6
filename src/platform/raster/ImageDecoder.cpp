/*
 * Picks a decoder by the data's leading signature and hands the bytes on to it. Probing and
 * decoding each sniff the bytes anew, so neither needs the other called first and no state is kept
 * between calls. Errors from the chosen decoder pass through unchanged.
 */
#include "platform/raster/ImageDecoder.h"

#include "platform/raster/HeifDecoder.h"
#include "platform/raster/JpegDecoder.h"
#include "platform/raster/PngDecoder.h"
#include "platform/raster/WebpDecoder.h"

namespace vexelon {

namespace {

Error unknownFormat(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return makeError("cannot read the image: the data is empty");
  return makeError("cannot read the image: it is not a JPEG, PNG, HEIF or WebP file");
}

}  // namespace

// The first signature that matches wins. AVIF comes out as Heif, whose brand list includes it;
// HEIF data under 16 bytes matches no brand and is not taken for Heif.
ImageFormat sniffImageFormat(std::span<const uint8_t> bytes) {
  if (jpeg::hasSignature(bytes)) return ImageFormat::Jpeg;
  if (png::hasSignature(bytes)) return ImageFormat::Png;
  if (webp::hasSignature(bytes)) return ImageFormat::Webp;
  if (heif::hasSignature(bytes)) return ImageFormat::Heif;
  return ImageFormat::Unknown;
}

Result<ImageInfo> probeImage(std::span<const uint8_t> bytes) {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::Jpeg:
      return jpeg::probe(bytes);
    case ImageFormat::Png:
      return png::probe(bytes);
    case ImageFormat::Heif:
      return heif::probe(bytes);
    case ImageFormat::Webp:
      return webp::probe(bytes);
    // Leaves the switch for the shared error below, which tells empty data from an unrecognised
    // format.
    case ImageFormat::Unknown:
      break;
  }
  return unknownFormat(bytes);
}

Result<BitmapData> decodeImage(std::span<const uint8_t> bytes) {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::Jpeg:
      return jpeg::decode(bytes);
    case ImageFormat::Png:
      return png::decode(bytes);
    case ImageFormat::Heif:
      return heif::decode(bytes);
    case ImageFormat::Webp:
      return webp::decode(bytes);
    case ImageFormat::Unknown:
      break;
  }
  return unknownFormat(bytes);
}

Result<BitmapData> decodeImageAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight) {
  // Only JPEG makes use of the minimum size; other formats ignore it, and unrecognised data gets
  // its error from decodeImage.
  if (sniffImageFormat(bytes) == ImageFormat::Jpeg) {
    return jpeg::decodeAtLeast(bytes, minWidth, minHeight);
  }
  return decodeImage(bytes);
}

std::span<const uint8_t> webpExifTiff(std::span<const uint8_t> bytes) {
  return webp::exifTiff(bytes);
}

std::span<const uint8_t> pngExifTiff(std::span<const uint8_t> bytes) {
  return png::exifTiff(bytes);
}

}  // namespace vexelon
