#pragma once

#include <string>

namespace vexelon {

// The application's debug log: one line per call on standard error. There are no levels.
class Console {
 public:
  static void log(const std::string& txt);
};

}  // namespace vexelon
