/*
 * Integer reads are assembled by readUnsigned and text is cut out by readUTFBytes; both check the
 * bytes left first and move the shared position only on success.
 */
#include "platform/base/ByteArray.h"

#include <algorithm>

namespace vexelon {

std::optional<uint32_t> ByteArray::readUnsigned(size_t n) {
  if (bytesAvailable() < n) return std::nullopt;
  const uint8_t* p = _bytes.data() + _position;
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    // Picks the most significant byte first in either order: bytes 01 02 give 0x0102 as Big and
    // 0x0201 as Little. An n above 4 would shift the first bytes out of v.
    const uint32_t byte = _endian == Endian::Big ? p[i] : p[n - 1 - i];
    v = (v << 8) | byte;
  }
  _position += n;
  return v;
}

std::optional<uint8_t> ByteArray::readUnsignedByte() {
  const auto v = readUnsigned(1);
  if (!v) return std::nullopt;
  return static_cast<uint8_t>(*v);
}

std::optional<uint16_t> ByteArray::readUnsignedShort() {
  const auto v = readUnsigned(2);
  if (!v) return std::nullopt;
  return static_cast<uint16_t>(*v);
}

std::optional<uint32_t> ByteArray::readUnsignedInt() {
  return readUnsigned(4);
}

std::optional<int32_t> ByteArray::readInt() {
  const auto v = readUnsigned(4);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);  // two's complement, defined since C++20
}

std::optional<std::string> ByteArray::readUTFBytes(size_t length) {
  if (bytesAvailable() < length) return std::nullopt;
  const auto first = _bytes.begin() + static_cast<std::ptrdiff_t>(_position);
  const auto last = first + static_cast<std::ptrdiff_t>(length);
  // Without a zero byte, find returns last and the whole range is kept.
  std::string text(first, std::find(first, last, uint8_t{0}));
  _position += length;
  return text;
}

}  // namespace vexelon
