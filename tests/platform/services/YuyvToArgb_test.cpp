#include "platform/services/YuyvToArgb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vexelon {
namespace {

// BT.601, limited range, in real numbers.
uint32_t reference(int y, int u, int v) {
  const double c = 1.164383 * (y - 16);
  const auto channel = [](double x) {
    return static_cast<uint32_t>(std::clamp(std::lround(x), 0L, 255L));
  };
  return 0xFF000000u | channel(c + 1.596027 * (v - 128)) << 16 |
         channel(c - 0.391762 * (u - 128) - 0.812968 * (v - 128)) << 8 |
         channel(c + 2.017232 * (u - 128));
}

int channelGap(uint32_t a, uint32_t b) {
  int gap = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF)));
  }
  return gap;
}

TEST(CameraYuyv, KnownColoursComeOutExactly) {
  const struct {
    uint8_t y, u, v;
    uint32_t argb;
  } cases[] = {
      {16, 128, 128, 0xFF000000},   // black
      {235, 128, 128, 0xFFFFFFFF},  // white
      {0, 128, 128, 0xFF000000},    // below black clamps
      {255, 128, 128, 0xFFFFFFFF},  // above white clamps
      {126, 128, 128, 0xFF808080},  // mid grey
      {81, 90, 240, 0xFFFF0000},    // the BT.601 red
      {41, 240, 110, 0xFF0000FF},   // the BT.601 blue
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> frame = {c.y, c.u, c.y, c.v};
    BitmapData out;
    ASSERT_TRUE(yuyvToArgb(frame, 2, 1, 4, out).ok());
    EXPECT_EQ(out.getPixel32(0, 0), c.argb) << int(c.y) << " " << int(c.u) << " " << int(c.v);
    EXPECT_FALSE(out.transparent());
  }
}

TEST(CameraYuyv, EveryColourIsWithinOneLevelOfTheRealNumberMatrix) {
  std::vector<uint8_t> frame;
  int pairs = 0;
  for (int y = 0; y < 256; y += 5) {
    for (int u = 0; u < 256; u += 15) {
      for (int v = 0; v < 256; v += 15, ++pairs) {
        frame.insert(frame.end(), {static_cast<uint8_t>(y), static_cast<uint8_t>(u),
                                   static_cast<uint8_t>(255 - y), static_cast<uint8_t>(v)});
      }
    }
  }
  BitmapData out;
  ASSERT_TRUE(yuyvToArgb(frame, pairs * 2, 1, frame.size(), out).ok());
  int worst = 0;
  for (int i = 0; i < pairs; ++i) {
    const uint8_t* p = &frame[static_cast<size_t>(i) * 4];
    worst = std::max(worst, channelGap(out.getPixel32(2 * i, 0), reference(p[0], p[1], p[3])));
    worst = std::max(worst, channelGap(out.getPixel32(2 * i + 1, 0), reference(p[2], p[1], p[3])));
  }
  EXPECT_LE(worst, 1);
}

TEST(CameraYuyv, RowsFollowTheStrideAndPairsShareTheirColour) {
  // 2 × 2 pixels, each row padded to 8 bytes with bytes that must not be read as pixels.
  const std::vector<uint8_t> frame = {
      16, 128, 235, 128, 0xEE, 0xEE, 0xEE, 0xEE,  // black, white
      81, 90,  41,  240, 0xEE, 0xEE, 0xEE, 0xEE,  // two lumas under one (u, v)
  };
  BitmapData out;
  ASSERT_TRUE(yuyvToArgb(frame, 2, 2, 8, out).ok());
  ASSERT_EQ(out.width(), 2);
  ASSERT_EQ(out.height(), 2);
  EXPECT_EQ(out.getPixel32(0, 0), 0xFF000000u);
  EXPECT_EQ(out.getPixel32(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(out.getPixel32(0, 1), 0xFFFF0000u);
  EXPECT_EQ(out.getPixel32(1, 1), 0xFFD00000u);  // the red's (u, v) under a darker luma
  // The last row needs no padding after it.
  ASSERT_TRUE(yuyvToArgb(std::span(frame).first(12), 2, 2, 8, out).ok());
}

TEST(CameraYuyv, ShortFramesAndOddWidthsAreRefusedAndChangeNothing) {
  BitmapData out;
  ASSERT_TRUE(yuyvToArgb(std::vector<uint8_t>{16, 128, 16, 128}, 2, 1, 4, out).ok());
  const struct {
    size_t bytes;
    int w, h;
    size_t stride;
  } cases[] = {
      {7, 2, 2, 4},    // one byte short
      {11, 2, 2, 8},   // short in the last row
      {16, 3, 2, 8},   // odd width
      {16, 2, 2, 2},   // stride under a row
      {16, 0, 2, 4},   // no size
      {16, 4, -1, 8},  // no size
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> frame(c.bytes, 100);
    EXPECT_FALSE(yuyvToArgb(frame, c.w, c.h, c.stride, out).ok()) << c.bytes << " " << c.w;
    EXPECT_EQ(out.width(), 2);
    EXPECT_EQ(out.getPixel32(0, 0), 0xFF000000u);
  }
}

}  // namespace
}  // namespace vexelon
