/*
 * Reads the target of Linux's /proc/self/exe link and turns a failure into an error with the
 * system's message.
 */
#include "platform/base/ExecutablePath.h"

#include <filesystem>
#include <system_error>

namespace vexelon {

Result<std::string> executablePath() {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return makeError("cannot find the running program: /proc/self/exe: " + ec.message());
  return path.string();
}

}  // namespace vexelon
