#include "platform/raster/ImageDecoder.h"

namespace vexelon {

Result<ImageInfo> probeImage(std::span<const uint8_t> bytes) {
  (void)bytes;
  return makeError("image decoding is not available yet");
}

Result<BitmapData> decodeImage(std::span<const uint8_t> bytes) {
  (void)bytes;
  return makeError("image decoding is not available yet");
}

}  // namespace vexelon
