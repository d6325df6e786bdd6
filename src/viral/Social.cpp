/*
 * Keeps the network type it was given and answers each launch with 0, leaving onFinished uncalled.
 */
#include "viral/Social.h"

#include <utility>

namespace vexelon {

Social::Social(std::string type) : _type(std::move(type)) {}

bool Social::isInstalled() {
  return false;
}

int Social::launch(const std::string& /*text*/, const BitmapData& /*bmd*/) {
  if (!isInstalled()) return 0;
  return 1;
}

}  // namespace vexelon
