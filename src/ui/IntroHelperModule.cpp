#include "ui/IntroHelperModule.h"

namespace vexelon {

IntroHelperModule::IntroHelperModule() {
  setMouseEnabled(false);
}

void IntroHelperModule::dispose() {
  if (DisplayObjectContainer* p = parent()) p->removeChild(*this);
}

}  // namespace vexelon
