#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/base/ByteArray.h"

namespace vexelon {

// Reads the EXIF orientation code (1–8) from the first bytes of a JPEG file: tag 0x0112 of
// the first image file directory of the first APP1 Exif segment among the header segments,
// whatever stands before it (JFIF, comments, ICC profiles, XMP). Anything it does not
// understand, a code outside 1–8, and any read past the end of the buffer give 0: no
// orientation. Hostile counts and offsets cost at most one pass over the buffer; nothing is
// allocated beyond the buffer's size.
class EXIFO {
 public:
  // Reads from the stream's current position. Leaves the position wherever reading stopped
  // and the byte order little-endian when the TIFF header says so.
  static int getOrientation(ByteArray& stream);

  enum class Search { Found, Absent, PastEnd };
  struct SegmentAt {
    Search search = Search::Absent;
    size_t position = 0;  // when found: the Exif segment's length field
  };
  // Walks a JPEG's header segments from the start of image at `from` to its APP1 Exif
  // segment. PastEnd: the bytes end before the walk could tell; Absent: there is none.
  static SegmentAt findExifSegment(std::span<const uint8_t> bytes, size_t from);

 private:
  enum class Entry { Absent, Found, PastEnd };

  // Reads the orientation entry's value; on Found, code holds the result.
  static Entry readOrientationValue(ByteArray& stream, size_t tiffStart, uint16_t type,
                                    uint32_t count, int& code);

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
