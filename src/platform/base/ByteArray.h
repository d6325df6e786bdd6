#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexelon {

enum class Endian { Big, Little };

// A growable byte buffer with a read position and a byte order, big-endian by default. Reads
// start at the position and advance it; a read that would go past the end returns nothing and
// leaves the position where it was, so a parser can stop cleanly on short data. The position
// may be set past the end; every read from there fails. Appends always go to the end.
class ByteArray {
 public:
  ByteArray() = default;
  explicit ByteArray(std::span<const uint8_t> bytes) : _bytes(bytes.begin(), bytes.end()) {}

  size_t length() const { return _bytes.size(); }
  size_t position() const { return _position; }
  void setPosition(size_t position) { _position = position; }
  size_t bytesAvailable() const {
    return _position < _bytes.size() ? _bytes.size() - _position : 0;
  }
  Endian endian() const { return _endian; }
  void setEndian(Endian endian) { _endian = endian; }

  void append(std::span<const uint8_t> bytes) {
    _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
  }
  std::span<const uint8_t> bytes() const { return _bytes; }

  std::optional<uint8_t> readUnsignedByte();
  std::optional<uint16_t> readUnsignedShort();
  std::optional<uint32_t> readUnsignedInt();
  std::optional<int32_t> readInt();
  // length bytes taken as UTF-8, as they are; the text ends at the first zero byte, but all
  // length bytes are consumed.
  std::optional<std::string> readUTFBytes(size_t length);

 private:
  // The next n bytes as one unsigned value in the current byte order.
  std::optional<uint32_t> readUnsigned(size_t n);

  std::vector<uint8_t> _bytes;
  size_t _position = 0;
  Endian _endian = Endian::Big;
};

}  // namespace vexelon
