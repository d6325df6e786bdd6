#include "ui/Razarava.h"

namespace vexelon {

Status Razarava::recycleBitmapData(BitmapData& dst, int w, int h, bool transparent) {
  return dst.recycle(w, h, transparent);
}

Status Razarava::recycleBitmapDataAndFill(BitmapData& dst, int w, int h, bool transparent,
                                          uint32_t fillColor) {
  return dst.recycleAndFill(w, h, transparent, fillColor);
}

}  // namespace vexelon
