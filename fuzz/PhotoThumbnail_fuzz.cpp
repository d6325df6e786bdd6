// libFuzzer target: the picker's road from file bytes to a thumbnail (EXIF, header, scaled
// decode, reduction, turn) must give a picture that fits its box, or an error, never a crash.
// Whole decodes of other formats may allocate up to BitmapData::MAX_PIXELS, so run with
// -rss_limit_mb=2048.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ui/PhotoThumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int BOX_W = 64;
  constexpr int BOX_H = 48;
  const vexelon::Result<vexelon::BitmapData> t =
      vexelon::makePhotoThumbnail(std::span<const uint8_t>(data, size), BOX_W, BOX_H);
  if (t.ok() && (t->width() < 1 || t->height() < 1 || t->width() > BOX_W || t->height() > BOX_H)) {
    __builtin_trap();
  }
  return 0;
}
