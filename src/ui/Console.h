#pragma once

#include <string>

namespace vexelon {

class Stage;

// The shell's front to the process's debug lines (platform/base/Log), under the name its widgets
// use; switching one switches the other.
class Console {
 public:
  // The log needs nothing from the stage; kept so the shell starts it like its other widgets.
  static void boot(Stage& stage);
  static void log(const std::string& txt);
  static void setEnabled(bool on);
  static bool enabled();
  // Whether the environment asks for the log: VEXELON_DEBUG=1.
  static bool requestedByEnvironment();
};

}  // namespace vexelon
