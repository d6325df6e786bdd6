#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ByteArray.h"

namespace vexelon {

// Reads the EXIF orientation code (1–8) from the first bytes of a JPEG file: tag 0x0112 of
// the first image file directory of an APP1 Exif segment that follows the start of image
// directly or after a plain 16-byte JFIF APP0 segment. Anything it does not understand, and
// any read past the end of the buffer, gives 0: no orientation. Hostile counts and offsets
// cost at most one pass over the buffer; nothing is allocated beyond the buffer's size.
class EXIFO {
 public:
  // Reads from the stream's current position. Leaves the position wherever reading stopped
  // and the byte order little-endian when the TIFF header says so.
  static int getOrientation(ByteArray& stream);

 private:
  enum class Entry { Absent, Found, PastEnd };

  // Reads the orientation entry's value; on Found, code holds the result.
  static Entry readOrientationValue(ByteArray& stream, size_t tiffStart, uint16_t type,
                                    uint32_t count, int& code);

  // 1 when the next byte is b0 and the one after it b1, else 0 (also at the end of the
  // buffer). The second byte is read only when the first matched.
  static int compStreamBytes2(ByteArray& stream, uint8_t b0, uint8_t b1);

  // Each reads at the current position in the current byte order and advances; nothing
  // when the buffer ends first. Numbers come as reals so that one table can hold them all.
  static std::optional<double> readByteHandler(ByteArray& stream);
  static std::optional<std::string> readStringHandler(ByteArray& stream, size_t length);
  static std::optional<double> readShortHandler(ByteArray& stream);
  static std::optional<double> readLongHandler(ByteArray& stream);
  static std::optional<double> readSLongHandler(ByteArray& stream);
  static std::optional<double> readRationalHandler(ByteArray& stream);
  static std::optional<double> readSRationalHandler(ByteArray& stream);
};

}  // namespace vexelon
