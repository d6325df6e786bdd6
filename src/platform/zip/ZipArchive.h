#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

// A file in a ZIP archive. Files that are compressed already (a JPEG) are better stored as
// they are.
struct ZipEntry {
  std::string name;
  std::vector<uint8_t> bytes;
  bool deflate = true;
  // 1 (fastest) to 9 (smallest); 0 is the library's own choice.
  int level = 0;
};

// A whole ZIP archive, built in memory, holding the files in order. Names are stored as UTF-8
// (flagged so in the archive); an empty name, a directory name (ending in '/'), a NUL byte,
// bytes that are not UTF-8 or a name given twice are refused.
Result<std::vector<uint8_t>> makeZip(std::span<const ZipEntry> entries);
// The same with one deflate-compressed file, read straight from `bytes`.
Result<std::vector<uint8_t>> makeZip(const std::string& name, std::span<const uint8_t> bytes);

// What a ZIP archive from outside may hold before it is refused unread.
struct ZipLimits {
  size_t maxEntries = 64;
  uint64_t maxEntryBytes = 1ULL << 30;
  uint64_t maxTotalBytes = 1ULL << 30;
};

// The files of a ZIP archive held in memory, in the archive's order, each checked against its
// CRC. Refused, with the reason: bytes that are no ZIP archive or a damaged one, more files or
// more bytes unpacked than `limits` allow (counted from the sizes the archive declares, before
// anything is unpacked), encrypted files, and a name that is empty or given twice.
Result<std::vector<ZipEntry>> readZip(std::span<const uint8_t> bytes, const ZipLimits& limits = {});

}  // namespace vexelon
