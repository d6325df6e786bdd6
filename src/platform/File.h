#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace vexelon {

// The whole file; a directory, a missing or unreadable file gives an error naming the path.
// Files larger than maxBytes are refused without being read.
Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes = 1ULL << 30);

}  // namespace vexelon
