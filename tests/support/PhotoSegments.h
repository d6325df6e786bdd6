#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexelon::testing {

// Builders for photos whose metadata stands where other writers put it.

// A JPEG header segment: the marker, its length, the id, then filler up to `size` data bytes.
inline std::vector<uint8_t> jpegSegment(uint8_t marker, const std::string& id, size_t size) {
  std::vector<uint8_t> data(id.begin(), id.end());
  for (size_t i = data.size(); i < size; ++i) data.push_back(static_cast<uint8_t>(i * 7));
  const size_t length = data.size() + 2;
  data.insert(data.begin(),
              {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  return data;
}

// An ICC profile too large for one segment, in two: 130 kB in front of whatever follows.
inline std::vector<uint8_t> twoIccSegments() {
  std::vector<uint8_t> out = jpegSegment(0xE2, std::string("ICC_PROFILE\0\1\2", 14), 65000);
  const std::vector<uint8_t> second =
      jpegSegment(0xE2, std::string("ICC_PROFILE\0\2\2", 14), 65000);
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

// Where the JPEG's APP1 Exif segment starts (its marker), or 0.
inline size_t exifSegmentStart(const std::vector<uint8_t>& jpeg) {
  const uint8_t id[] = {'E', 'x', 'i', 'f', 0, 0};
  const auto at = std::search(jpeg.begin(), jpeg.end(), id, id + 6);
  return at == jpeg.end() || at - jpeg.begin() < 4 ? 0 : static_cast<size_t>(at - jpeg.begin()) - 4;
}

inline std::vector<uint8_t> insertedAt(const std::vector<uint8_t>& bytes, size_t at,
                                       const std::vector<uint8_t>& inserted) {
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), inserted.begin(), inserted.end());
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return out;
}

// A PNG chunk with its CRC.
inline std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  const auto be32 = [&](uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  be32(static_cast<uint32_t>(data.size()));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(type[i]));
  for (const uint8_t b : data) out.push_back(b);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 4; i < out.size(); ++i) {
    crc ^= out[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  be32(~crc);
  return out;
}

// Where the PNG's first chunk of that type starts (its length field).
inline size_t pngChunkStart(const std::vector<uint8_t>& png, const char* type) {
  const auto at = std::search(png.begin(), png.end(), type, type + 4);
  return at == png.end() ? 0 : static_cast<size_t>(at - png.begin()) - 4;
}

}  // namespace vexelon::testing
