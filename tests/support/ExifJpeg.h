#pragma once

#include <cstdint>
#include <vector>

namespace vexelon::testing {

// The JPEG with an APP1 Exif segment right after its start marker that holds one IFD entry:
// the orientation code.
inline std::vector<uint8_t> withExifOrientation(const std::vector<uint8_t>& jpeg, int orientation) {
  const auto o = static_cast<uint8_t>(orientation);
  const std::vector<uint8_t> app1 = {
      0xFF, 0xE1, 0x00, 34,   'E',  'x',  'i',  'f',  0,    0,        // marker, length, id
      'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                 // TIFF header
      0x00, 0x01,                                                     // one entry
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, o, 0, 0,  // orientation, SHORT
      0x00, 0x00, 0x00, 0x00};                                        // no next IFD
  std::vector<uint8_t> out = jpeg;
  out.insert(out.begin() + 2, app1.begin(), app1.end());
  return out;
}

}  // namespace vexelon::testing
