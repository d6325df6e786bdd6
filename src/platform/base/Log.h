#pragma once

#include <string>

namespace vexelon {

// The process's debug lines: one line per call on standard error, with no levels. Silent until
// switched on: the lines are for whoever asks for them, and a command that succeeds says
// nothing on standard error. Every layer may write to it; only an entry point switches it on.
class Log {
 public:
  static void line(const std::string& txt);
  static void setEnabled(bool on);
  static bool enabled();
  // Whether the environment asks for the lines: VEXELON_DEBUG=1.
  static bool requestedByEnvironment();
};

}  // namespace vexelon
