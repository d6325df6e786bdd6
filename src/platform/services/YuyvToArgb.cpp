/*
 * Checks that a packed frame is long enough for its stated size, then turns every four bytes into
 * two pixels that share one U and V, in integer arithmetic.
 */
#include "platform/services/YuyvToArgb.h"

#include <algorithm>
#include <string>

namespace vexelon {

namespace {

// Y = 255 with neutral colour comes to 278, which unclamped would spill into the neighbouring
// channel.
uint32_t clampByte(int v) {
  return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// The BT.601 matrix scaled by 256 (1.164 · 256 = 298, 1.596 · 256 = 409, 0.391 · 256 = 100,
// 0.813 · 256 = 208, 2.018 · 256 = 516), rounded at the end.
uint32_t argb(int y, int u, int v) {
  // The 128 is half of 256, so the shifts by 8 round to nearest: neutral Y = 235 gives 65390 >> 8
  // = 255.
  const int c = 298 * (y - 16) + 128;
  const int d = u - 128;
  const int e = v - 128;
  return 0xFF000000u | clampByte((c + 409 * e) >> 8) << 16 |
         clampByte((c - 100 * d - 208 * e) >> 8) << 8 | clampByte((c + 516 * d) >> 8);
}

}  // namespace

Status yuyvToArgb(std::span<const uint8_t> frame, int width, int height, size_t bytesPerLine,
                  BitmapData& out) {
  if (Status size = BitmapData::checkSize(width, height); !size) return size;
  if (width % 2 != 0)
    return makeError("a YUYV frame has an even width, not " + std::to_string(width));
  const size_t row = static_cast<size_t>(width) * 2;
  // The last row may lack its padding: 640 × 480 at 1300 bytes per line needs 479 · 1300 + 1280
  // bytes. Dividing first keeps the later subtraction from wrapping below zero.
  if (bytesPerLine < row || frame.size() / bytesPerLine < static_cast<size_t>(height - 1) ||
      frame.size() - bytesPerLine * static_cast<size_t>(height - 1) < row) {
    return makeError("a YUYV frame of " + std::to_string(frame.size()) +
                     " bytes is too short for " + std::to_string(width) + " × " +
                     std::to_string(height));
  }
  if (Status made = out.recycle(width, height, false); !made) return made;
  std::span<uint32_t> pixels = out.pixels();
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = frame.data() + bytesPerLine * static_cast<size_t>(y);
    uint32_t* dst = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; x += 2, src += 4) {
      dst[x] = argb(src[0], src[1], src[3]);
      dst[x + 1] = argb(src[2], src[1], src[3]);
    }
  }
  return Ok{};
}

}  // namespace vexelon
