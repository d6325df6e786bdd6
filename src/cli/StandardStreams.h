#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon::cli {

// The name a command line gives standard input or output in place of a file.
inline constexpr const char* STANDARD_STREAM = "-";
// How errors name standard input.
inline constexpr const char* STANDARD_INPUT_NAME = "<stdin>";

inline bool isStandardStream(const std::string& path) {
  return path == STANDARD_STREAM;
}

// All of standard input; more than maxBytes is refused, as readFile refuses a large file.
Result<std::vector<uint8_t>> readStandardInput(uint64_t maxBytes = 1ULL << 30);

// The bytes, whole, to standard output.
Status writeStandardOutput(std::span<const uint8_t> bytes);

}  // namespace vexelon::cli
