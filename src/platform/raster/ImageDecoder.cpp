#include "platform/raster/ImageDecoder.h"

#include "platform/raster/JpegDecoder.h"
#include "platform/raster/PngDecoder.h"

namespace vexelon {

namespace {

Error unknownFormat(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return makeError("cannot read the image: the data is empty");
  return makeError("cannot read the image: it is neither a JPEG nor a PNG file");
}

}  // namespace

Result<ImageInfo> probeImage(std::span<const uint8_t> bytes) {
  if (jpeg::hasSignature(bytes)) return jpeg::probe(bytes);
  if (png::hasSignature(bytes)) return png::probe(bytes);
  return unknownFormat(bytes);
}

Result<BitmapData> decodeImage(std::span<const uint8_t> bytes) {
  if (jpeg::hasSignature(bytes)) return jpeg::decode(bytes);
  if (png::hasSignature(bytes)) return png::decode(bytes);
  return unknownFormat(bytes);
}

}  // namespace vexelon
