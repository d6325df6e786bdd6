/*
 * Finds the orientation code in a JPEG's Exif data and gives 0 whenever it cannot get one.
 * findExifSegment walks the header segments over the raw bytes and hands back an absolute
 * position. getOrientation moves the stream there, checks the identifier and the TIFF header, and
 * goes through the directory's entries, leaving the orientation entry's value to
 * readOrientationValue, which picks a read handler by field type. These reads share the stream's
 * position and byte order, so they must follow the format's layout exactly; an empty optional from
 * a handler means the buffer ended.
 */
#include "camera/EXIFO.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/base/Log.h"

namespace vexelon {

namespace {

constexpr uint8_t MARKER = 0xFF;
constexpr uint8_t SOI = 0xD8;
constexpr uint8_t APP1 = 0xE1;
constexpr uint8_t SOS = 0xDA;  // the image data follows: no header segment after it
constexpr uint8_t EOI = 0xD9;
constexpr uint8_t TEM = 0x01;
constexpr uint8_t RST0 = 0xD0;
constexpr uint8_t RST7 = 0xD7;
constexpr int MIN_ORIENTATION = 1;
constexpr int MAX_ORIENTATION = 8;
constexpr std::array<uint8_t, 6> EXIF_ID = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};  // "Exif\0\0"
constexpr uint16_t BYTE_ORDER_LITTLE = 0x4949;                                    // "II"
constexpr uint16_t TIFF_MAGIC = 42;
// The first directory right after the 8-byte TIFF header, as cameras write it.
constexpr uint32_t FIRST_IFD_OFFSET = 8;
constexpr uint16_t ORIENTATION_TAG = 0x0112;
// A value of up to 4 bytes sits in the entry itself; a longer one is elsewhere.
constexpr uint64_t VALUE_FIELD_SIZE = 4;

// Types not listed here, such as 6 and 8, reach the default branch of readOrientationValue, and
// their entry is passed over.
enum FieldType : uint16_t {
  TYPE_BYTE = 1,
  TYPE_ASCII = 2,
  TYPE_SHORT = 3,
  TYPE_LONG = 4,
  TYPE_RATIONAL = 5,
  TYPE_UNDEFINED = 7,
  TYPE_SLONG = 9,
  TYPE_SRATIONAL = 10,
};

// A real as a 32-bit integer the way the runtime converts one: truncated toward zero, then
// wrapped modulo 2^32; NaN and infinities give 0.
int toInt32(double v) {
  if (!std::isfinite(v)) return 0;
  // fmod brings the value within ±2^32, so the int64_t cast cannot overflow; the unsigned cast
  // then does the wrapping. 4294967302 becomes 6, and -3 becomes 4294967293 and then -3 again.
  const double wrapped = std::fmod(std::trunc(v), 4294967296.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
}

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number such as "6", " 6 ", "-3" or "6.5", truncated toward zero; 0 when the text
// is not one.
int decimalToInt(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  if (begin < end && text[begin] == '+') ++begin;  // from_chars takes '-' only
  size_t i = begin;
  if (i < end && text[i] == '-') ++i;
  size_t digits = 0;
  while (i < end && isDigit(text[i])) ++i, ++digits;
  if (i < end && text[i] == '.') {
    ++i;
    while (i < end && isDigit(text[i])) ++i, ++digits;
  }
  // Only digits with at most one point get past here. "inf" and "nan", which from_chars would
  // accept, give 0, and so does a lone "." because it has no digit.
  if (digits == 0 || i != end) return 0;
  double v = 0;
  const auto r =
      std::from_chars(text.data() + begin, text.data() + end, v, std::chars_format::fixed);
  // A number too large for a double sets ec and gives 0 as well.
  if (r.ec != std::errc() || r.ptr != text.data() + end) return 0;
  return toInt32(v);
}

}  // namespace

// At the top of each round p stands where a marker should begin. The result's position is absolute
// within bytes, not relative to from.
EXIFO::SegmentAt EXIFO::findExifSegment(std::span<const uint8_t> bytes, size_t from) {
  const size_t n = bytes.size();
  size_t p = from;
  if (p + 2 > n) return {Search::PastEnd};
  if (bytes[p] != MARKER || bytes[p + 1] != SOI) return {Search::Absent};
  p += 2;
  while (true) {
    if (p >= n) return {Search::PastEnd};
    if (bytes[p] != MARKER) return {Search::Absent};
    while (p < n && bytes[p] == MARKER) ++p;  // fill bytes may pad a marker
    if (p >= n) return {Search::PastEnd};
    const uint8_t marker = bytes[p++];
    if (marker == TEM || (marker >= RST0 && marker <= RST7)) continue;  // no length
    // A zero after 0xFF is a stuffed data byte, not a marker, so the walk has left the header
    // segments.
    if (marker == SOS || marker == EOI || marker == SOI || marker == 0) return {Search::Absent};
    if (p + 2 > n) return {Search::PastEnd};
    // Big-endian whatever the TIFF byte order is, and it counts its own two bytes. With an APP0
    // marker at 2, the length stands at 4; a length of 16 leads to 20, the next marker.
    const size_t length = size_t{bytes[p]} << 8 | bytes[p + 1];
    // A length below 2 would put the next marker inside the length field itself.
    if (length < 2) return {Search::Absent};
    if (marker == APP1) {
      // Too few bytes to compare the identifier: more input could still make this the Exif
      // segment, so the answer is PastEnd rather than Absent.
      if (p + 2 + EXIF_ID.size() > n) return {Search::PastEnd};
      // Other APP1 segments (XMP) are passed over.
      if (std::equal(EXIF_ID.begin(), EXIF_ID.end(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(p + 2))) {
        return {Search::Found, p};
      }
    }
    // This may land beyond the end; the check at the top of the loop then answers PastEnd.
    p += length;
  }
}

int EXIFO::getOrientation(ByteArray& stream) {
  const SegmentAt at = findExifSegment(stream.bytes(), stream.position());
  if (at.search != Search::Found) return 0;
  stream.setPosition(at.position);
  if (!readShortHandler(stream)) return 0;  // the segment length; the buffer's end bounds us
  for (const uint8_t expected : EXIF_ID) {
    const auto b = readByteHandler(stream);
    if (!b || *b != expected) return 0;
  }

  // Offsets inside the TIFF data count from this point, not from the start of the file.
  const size_t tiffStart = stream.position();
  const auto byteOrder = readShortHandler(stream);
  if (!byteOrder) return 0;
  // 0x4949 reads the same in both byte orders, so the test does not depend on the stream's current
  // one. Any other mark is taken as big-endian; with the wrong order 42 would read as 10752 and
  // fail the next check.
  stream.setEndian(*byteOrder == BYTE_ORDER_LITTLE ? Endian::Little : Endian::Big);

  const auto magic = readShortHandler(stream);
  if (!magic) return 0;
  if (*magic != TIFF_MAGIC) {
    Log::line("tiff header : error");
    return 0;
  }
  const auto ifdOffset = readLongHandler(stream);
  if (!ifdOffset) return 0;
  // The mark, the magic number and this offset take 2 + 2 + 4 bytes, so the stream already stands
  // at offset 8 and the directory can be read without a seek.
  if (*ifdOffset != FIRST_IFD_OFFSET) {
    Log::line("tiff header : error");
    return 0;
  }

  const auto entryCount = readShortHandler(stream);
  if (!entryCount) return 0;
  for (int i = 0; i < static_cast<int>(*entryCount); ++i) {
    const auto tag = readShortHandler(stream);
    // Each read depends on the one before, so testing count alone covers all three.
    const auto type = tag ? readShortHandler(stream) : std::nullopt;
    const auto count = type ? readLongHandler(stream) : std::nullopt;
    if (!count) return 0;
    // Taken before the value is read, because readOrientationValue may move the stream far away.
    // An entry is 12 bytes: 8 read so far and the 4-byte value field.
    const size_t nextEntry = stream.position() + VALUE_FIELD_SIZE;
    if (*tag == ORIENTATION_TAG) {
      int code = 0;
      switch (readOrientationValue(stream, tiffStart, static_cast<uint16_t>(*type),
                                   static_cast<uint32_t>(*count), code)) {
        case Entry::Found:
          // The first entry that yields a value decides, even when its code is out of range; a
          // later duplicate is not looked at.
          return code >= MIN_ORIENTATION && code <= MAX_ORIENTATION ? code : 0;
        case Entry::PastEnd:
          return 0;
        case Entry::Absent:
          // An entry without a usable value does not end the search: a later one with the same tag
          // may still supply the code.
          break;
      }
    }
    stream.setPosition(nextEntry);
  }
  return 0;
}

// Expects the stream at the entry's value field and leaves it wherever reading stopped; the caller
// restores the position. code is set only on Found.
EXIFO::Entry EXIFO::readOrientationValue(ByteArray& stream, size_t tiffStart, uint16_t type,
                                         uint32_t count, int& code) {
  using Reader = std::optional<double> (*)(ByteArray&);
  uint64_t size = 0;
  Reader reader = nullptr;
  switch (type) {
    case TYPE_BYTE:
    case TYPE_UNDEFINED:
      size = 1;
      reader = &readByteHandler;
      break;
    // No reader is set: text is handled by its own branch before reader is called.
    case TYPE_ASCII:
      size = 1;
      break;
    case TYPE_SHORT:
      size = 2;
      reader = &readShortHandler;
      break;
    case TYPE_LONG:
      size = 4;
      reader = &readLongHandler;
      break;
    case TYPE_SLONG:
      size = 4;
      reader = &readSLongHandler;
      break;
    case TYPE_RATIONAL:
      size = 8;
      reader = &readRationalHandler;
      break;
    case TYPE_SRATIONAL:
      size = 8;
      reader = &readSRationalHandler;
      break;
    default:
      return Entry::Absent;
  }

  // At most 2^32 × 8: no overflow in 64 bits.
  const uint64_t valueBytes = uint64_t{count} * size;
  // One SHORT takes 2 bytes and is read right here from the start of the field; one RATIONAL takes
  // 8, so the field holds an offset to it.
  if (valueBytes > VALUE_FIELD_SIZE) {
    const auto offset = readLongHandler(stream);
    if (!offset) return Entry::PastEnd;
    // Past the end stays past the end: clamping keeps a huge offset from wrapping around.
    const uint64_t target = uint64_t{tiffStart} + static_cast<uint64_t>(*offset);
    stream.setPosition(target < stream.length() ? static_cast<size_t>(target) : stream.length());
  }

  if (type == TYPE_ASCII) {
    const auto text = readStringHandler(stream, count);
    if (!text) return Entry::PastEnd;
    if (text->empty()) return Entry::Absent;
    code = decimalToInt(*text);
    return Entry::Found;
  }
  if (count == 1) {
    const auto v = reader(stream);
    if (!v) return Entry::PastEnd;
    // A plain zero counts as no value, but 1/2 or 5/0 passes this test and is Found with code 0,
    // which ends the search.
    if (*v == 0 || std::isnan(*v)) return Entry::Absent;  // 0/0 is no value either
    code = toInt32(*v);
    return Entry::Found;
  }
  // A list (count 0 included) always gives 0; its values matter only in being all there, so
  // they are skipped rather than read one by one.
  if (stream.bytesAvailable() < valueBytes) return Entry::PastEnd;
  stream.setPosition(stream.position() + static_cast<size_t>(valueBytes));
  // 0 is outside 1–8, so getOrientation stops and reports no orientation.
  code = 0;
  return Entry::Found;
}

// A double holds every 32-bit integer exactly, so the handlers' results can be compared and cast
// back without loss.
std::optional<double> EXIFO::readByteHandler(ByteArray& stream) {
  const auto v = stream.readUnsignedByte();
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::string> EXIFO::readStringHandler(ByteArray& stream, size_t length) {
  return stream.readUTFBytes(length);
}

std::optional<double> EXIFO::readShortHandler(ByteArray& stream) {
  const auto v = stream.readUnsignedShort();
  if (!v) return std::nullopt;
  return *v;
}

std::optional<double> EXIFO::readLongHandler(ByteArray& stream) {
  const auto v = stream.readUnsignedInt();
  if (!v) return std::nullopt;
  return *v;
}

std::optional<double> EXIFO::readSLongHandler(ByteArray& stream) {
  const auto v = stream.readInt();
  if (!v) return std::nullopt;
  return *v;
}

// The division is done in doubles, so a zero denominator gives an infinity or NaN instead of an
// integer division error.
std::optional<double> EXIFO::readRationalHandler(ByteArray& stream) {
  const auto numerator = stream.readUnsignedInt();
  const auto denominator = numerator ? stream.readUnsignedInt() : std::nullopt;
  if (!denominator) return std::nullopt;
  return static_cast<double>(*numerator) / static_cast<double>(*denominator);
}

std::optional<double> EXIFO::readSRationalHandler(ByteArray& stream) {
  const auto numerator = stream.readInt();
  const auto denominator = numerator ? stream.readInt() : std::nullopt;
  if (!denominator) return std::nullopt;
  return static_cast<double>(*numerator) / static_cast<double>(*denominator);
}

}  // namespace vexelon
