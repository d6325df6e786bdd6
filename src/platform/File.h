#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace vexelon {

// The whole file; a directory, a missing or unreadable file gives an error naming the path.
// Files larger than maxBytes are refused without being read.
Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes = 1ULL << 30);

// Writes the whole file or nothing: the bytes go to a temporary file beside it, which is flushed
// to the disk and then renamed over the path. On any failure (a full disk, an I/O error, no
// rights) the temporary file is removed, an existing file is left as it was, and the error names
// the path.
Status writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The same, but the file is put in place only under a name nothing has: false (and nothing
// written) when the path already exists, even when another process takes it at the same moment.
Result<bool> writeNewFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace vexelon
