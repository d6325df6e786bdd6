/*
 * Turns each hand-off down: launch asks isInstalled first and returns 0 with onFinished uncalled.
 */
#include "viral/InstagramShare.h"

namespace vexelon {

bool InstagramShare::isInstalled() {
  return false;
}

int InstagramShare::launch(const std::string& /*text*/, const BitmapData& /*bmd*/) {
  if (!isInstalled()) return 0;
  return 1;
}

}  // namespace vexelon
