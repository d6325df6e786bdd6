// The share flow's entry points. The share panel itself is still to come.
#include "Vexelon.h"

namespace vexelon {

void Vexelon::onClickShare(Event& e) {
  if (canClick(e) == 0) return;
  // Opening the share panel comes with the share flow.
}

void Vexelon::saveBitmapDataToGallery(const BitmapData& /*bitmapData*/) {}

}  // namespace vexelon
