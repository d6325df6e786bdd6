#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

// The whole file; a directory, a missing or unreadable file gives an error naming the path.
// Files larger than maxBytes are refused without being read.
Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes = 1ULL << 30);

// What a write does with a file already at its path.
enum class Existing {
  Replace,
  Keep,  // the write fails instead, even when the file appears while writing
};

// Writes the whole file or nothing: the bytes go to a temporary file beside it, which is flushed
// to the disk and then renamed over the path. On any failure (a full disk, an I/O error, no
// rights) the temporary file is removed, an existing file is left as it was, and the error names
// the path. Temporaries that killed writers left in that folder are removed first.
Status writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                           Existing existing = Existing::Replace);

// Like a write that keeps an existing file, but a name that is taken is an answer, not an
// error: false (and nothing written) when the path already exists, even when another process
// takes it at the same moment.
Result<bool> writeNewFile(const std::string& path, std::span<const uint8_t> bytes);

// A new empty file "<base>.tmp-<pid>-XXXXXX", open (close-on-exec) and locked while open, so
// that once its writer is gone anyone can tell it is debris.
struct TemporaryFile {
  int fd = -1;
  std::string path;
};
Result<TemporaryFile> createTemporaryFile(const std::string& base);

// The steps of writeFileAtomically for a file whose bytes come bit by bit, with the same rules:
// openTemporaryFor makes the temporary beside the path (refused when the path is a directory;
// stale temporaries of the folder go first), writeTemporaryFile adds bytes to it and
// landTemporaryFile flushes it to the disk and puts it at the path as `existing` says. Errors
// name the path. A temporary that fails, or is never landed, goes with discardTemporaryFile.
Result<TemporaryFile> openTemporaryFor(const std::string& path);
Status writeTemporaryFile(const TemporaryFile& file, const std::string& path,
                          std::span<const uint8_t> bytes);
Status landTemporaryFile(TemporaryFile& file, const std::string& path, Existing existing);
void discardTemporaryFile(TemporaryFile& file);

// Removes the files of the folder that createTemporaryFile made in processes that are gone and
// that no one holds open any more; only those whose base name starts with namePrefix.
void removeStaleTemporaries(const std::string& folder, std::string_view namePrefix = {});

}  // namespace vexelon
