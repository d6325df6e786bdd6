#include "ui/Console.h"

#include <iostream>

namespace vexelon {

void Console::boot(Stage&) {}

void Console::log(const std::string& txt) {
  std::cerr << txt << '\n' << std::flush;
}

}  // namespace vexelon
