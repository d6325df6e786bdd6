#include "platform/base/Log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace vexelon {

namespace {
// Atomic because the thumbnail and decoder workers may log while the entry point sets it.
std::atomic<bool> logging{false};
}  // namespace

void Log::line(const std::string& txt) {
  if (!logging.load(std::memory_order_relaxed)) return;
  std::cerr << txt << '\n' << std::flush;
}

void Log::setEnabled(bool on) {
  logging.store(on, std::memory_order_relaxed);
}

bool Log::enabled() {
  return logging.load(std::memory_order_relaxed);
}

bool Log::requestedByEnvironment() {
  const char* debug = std::getenv("VEXELON_DEBUG");
  return debug != nullptr && std::strcmp(debug, "1") == 0;
}

}  // namespace vexelon
