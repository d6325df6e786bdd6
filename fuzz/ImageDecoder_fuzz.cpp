// libFuzzer target: any bytes must give a picture or an error without crashing or hanging.
// A header may still declare up to BitmapData::MAX_PIXELS (600 MB of pixels) when the file is
// long enough to hold them by the decoders' bounds and the data runs out later, so run with
// -rss_limit_mb=2048.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/raster/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const vexelon::Result<vexelon::ImageInfo> info = vexelon::probeImage(bytes);
  const vexelon::Result<vexelon::BitmapData> bmp = vexelon::decodeImage(bytes);
  // What decodes is whole: the size its header declared.
  if (bmp.ok() && (!info.ok() || info->width != bmp->width() || info->height != bmp->height())) {
    __builtin_trap();
  }
  return 0;
}
