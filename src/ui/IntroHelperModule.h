#pragma once

#include "platform/display/DisplayObjectContainer.h"

namespace vexelon {

// The guided introduction over the start screen. For now it is the shell's stand-in for it:
// it shows nothing and takes no taps, so the shell can start and end it at the right moments.
class IntroHelperModule : public DisplayObjectContainer {
 public:
  IntroHelperModule();

  // Ends the introduction: it leaves the display.
  void dispose();
};

}  // namespace vexelon
