#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

// A whole ZIP archive, built in memory, holding one deflate-compressed file. The name is stored
// as UTF-8 (flagged so in the archive); an empty name, a directory name (ending in '/'), a NUL
// byte or bytes that are not UTF-8 are refused.
Result<std::vector<uint8_t>> makeZip(const std::string& name, std::span<const uint8_t> bytes);

}  // namespace vexelon
