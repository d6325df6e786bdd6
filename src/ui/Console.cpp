/*
 * Passes lines and the on/off switch straight to Log and keeps no state of its own; boot does
 * nothing.
 */
#include "ui/Console.h"

#include "platform/base/Log.h"

namespace vexelon {

void Console::boot(Stage&) {}

void Console::log(const std::string& txt) {
  Log::line(txt);
}

void Console::setEnabled(bool on) {
  Log::setEnabled(on);
}

bool Console::enabled() {
  return Log::enabled();
}

bool Console::requestedByEnvironment() {
  return Log::requestedByEnvironment();
}

}  // namespace vexelon
