#pragma once

#include <string>

namespace vexelon {

class Stage;

// The application's debug log: one line per call on standard error. There are no levels.
// It is silent until switched on: the lines are for whoever asks for them, and a command that
// succeeds says nothing on standard error.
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
