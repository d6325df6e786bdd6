/*
 * Moves whole buffers through the process's standard descriptors with POSIX read and write,
 * retrying calls that a signal interrupted and turning other failures into errors with the
 * system's own text.
 */
#include "cli/StandardStreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace vexelon::cli {

Result<std::vector<uint8_t>> readStandardInput(uint64_t maxBytes) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return makeError(std::string("cannot read ") + STANDARD_INPUT_NAME + ": " +
                       std::strerror(errno));
    }
    if (n == 0) break;
    // Checked before the append, so bytes never grows past maxBytes, while input of exactly
    // maxBytes still passes.
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
      return makeError(std::string("too large: ") + STANDARD_INPUT_NAME + " is over the limit of " +
                       std::to_string(maxBytes) + " bytes");
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

Status writeStandardOutput(std::span<const uint8_t> bytes) {
  // Whatever the streams hold goes first, so that the bytes arrive in order.
  std::cout.flush();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return makeError(std::string("cannot write to standard output: ") + std::strerror(errno));
    // One write may take only part of what it is offered, as with a pipe, so the next starts after
    // the bytes already taken.
    done += static_cast<size_t>(n);
  }
  return Ok{};
}

}  // namespace vexelon::cli
