// libFuzzer target: the whole way a photo comes in (orientation, decoding, turning upright) on
// any bytes must give a photo or an error without crashing or hanging. What comes out has the
// size its header declared, its axes swapped for orientations 5 to 8 (turns and transposes). Run
// with -rss_limit_mb=2048, as for ImageDecoder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "camera/PhotoReader.h"
#include "platform/raster/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const vexelon::Result<vexelon::Photo> photo = vexelon::readPhoto(bytes);
  if (!photo.ok()) {
    if (photo.error().message.empty()) __builtin_trap();
    return 0;
  }
  const vexelon::Result<vexelon::ImageInfo> info = vexelon::probeImage(bytes);
  if (!info.ok() || info->width != photo->storedWidth || info->height != photo->storedHeight) {
    __builtin_trap();
  }
  if (photo->orientation != vexelon::photoOrientation(bytes)) __builtin_trap();
  const bool swapped = photo->orientation >= 5 && photo->orientation <= 8;
  const int w = swapped ? photo->storedHeight : photo->storedWidth;
  const int h = swapped ? photo->storedWidth : photo->storedHeight;
  if (photo->picture.width() != w || photo->picture.height() != h) __builtin_trap();
  return 0;
}
