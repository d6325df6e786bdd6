#pragma once

#include "ui/Console.h"

namespace vexelon::testing {

// The debug log switched on, as --verbose does, for the life of the object.
class ConsoleOn {
 public:
  ConsoleOn() : _was(Console::enabled()) { Console::setEnabled(true); }
  ~ConsoleOn() { Console::setEnabled(_was); }
  ConsoleOn(const ConsoleOn&) = delete;
  ConsoleOn& operator=(const ConsoleOn&) = delete;

 private:
  bool _was;
};

}  // namespace vexelon::testing
