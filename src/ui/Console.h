#pragma once

#include <string>

namespace vexelon {

class Stage;

// The application's debug log: one line per call on standard error. There are no levels.
class Console {
 public:
  // The log needs nothing from the stage; kept so the shell starts it like its other widgets.
  static void boot(Stage& stage);
  static void log(const std::string& txt);
};

}  // namespace vexelon
