/*
 * Scales a picture by drawing it through a matrix into a fresh bitmap; an empty source or a bitmap
 * that cannot be made comes back as an error.
 */
#include "platform/raster/Resized.h"

namespace vexelon {

Result<BitmapData> resized(const BitmapData& picture, int width, int height) {
  if (picture.empty()) return makeError("there is no picture to resize");
  auto out = BitmapData::create(width, height, picture.transparent(), 0);
  if (!out) return out.error();
  Matrix m;
  m.scale(static_cast<double>(width) / picture.width(),
          static_cast<double>(height) / picture.height());
  out->draw(picture, m, nullptr, true);
  return out;
}

}  // namespace vexelon
