/*
 * Tests the pixel marks drawn straight into a bitmap: a dotted X and a one-pixel-wide line. A
 * picture is filled with one background colour, the mark is drawn, and changed() collects the
 * pixels that differ as a set of coordinates to compare with the expected set. Lines are checked
 * against small hand-made cases and, where they cross the border, against referenceLine(), which
 * walks the whole line and clips pixel by pixel.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "platform/raster/BitmapData.h"
#include "renderers/Renderer.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// A mark in this same colour would go unnoticed by changed(), so the tests draw in other colours.
constexpr uint32_t BACKGROUND = 0xFF102030;

// Every pixel that no longer holds the background; each must be opaque and in colour c.
Pixels changed(const BitmapData& b, uint32_t c) {
  Pixels out;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const uint32_t p = b.getPixel32(x, y);
      if (p == BACKGROUND) continue;
      EXPECT_EQ(p, 0xFF000000 | c) << x << "," << y;
      out.insert({x, y});
    }
  }
  return out;
}

TEST(RendererMarkers, XMarkIsTwelvePixelsOnTheDiagonals) {
  BitmapData b = testing::makePicture(20, 20, false, BACKGROUND);
  Renderer::drawX(b, 10, 10);
  // The pixels lie 2, 4 and 6 steps from the centre along each of the four diagonals; the centre
  // itself stays untouched.
  const Pixels want = {{8, 8},  {12, 8},  {8, 12}, {12, 12}, {6, 6},  {14, 6},
                       {6, 14}, {14, 14}, {4, 4},  {16, 4},  {4, 16}, {16, 16}};
  EXPECT_EQ(changed(b, 0xFFFFFF), want);
}

TEST(RendererMarkers, XMarkIsClippedAtTheBorder) {
  BitmapData b = testing::makePicture(8, 8, false, BACKGROUND);
  Renderer::drawX(b, 0, 1);
  EXPECT_EQ(changed(b, 0xFFFFFF), (Pixels{{2, 3}, {4, 5}, {6, 7}}));
  BitmapData c = testing::makePicture(8, 8, false, BACKGROUND);
  // Adding an offset to the largest int, or subtracting one from the smallest, does not fit in an
  // int, so clipping must not depend on such a sum.
  Renderer::drawX(c, std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
  Renderer::drawX(c, -100, 3);
  EXPECT_TRUE(changed(c, 0xFFFFFF).empty());
}

TEST(RendererMarkers, LinePixelsByHand) {
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
    Pixels want;
  };
  const Case cases[] = {
      {"shallow, right", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"shallow, left", 4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
      // The increment −65536 / 3 truncates toward zero and the shift rounds down.
      {"shallow, rising", 0, 5, 3, 4, {{0, 5}, {1, 5}, {2, 4}, {3, 4}}},
      {"steep, down", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"steep, up", 2, 3, 0, 0, {{2, 3}, {1, 2}, {1, 1}, {0, 0}}},
      {"diagonal", 5, 1, 1, 5, {{5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 5}}},
      {"one point", 3, 3, 3, 3, {{3, 3}}},
      {"vertical", 6, 2, 6, 5, {{6, 2}, {6, 3}, {6, 4}, {6, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitmapData b = testing::makePicture(8, 8, false, BACKGROUND);
    // The top byte 0xAB of the colour must have no effect: the pixels are expected opaque in
    // 0x12FF56.
    Renderer::zefla(b, c.x0, c.y0, c.x1, c.y1, 0xAB12FF56);
    EXPECT_EQ(changed(b, 0x12FF56), c.want);
  }
}

// The line as a plain loop over every step, clipped only when pixels are set.
Pixels referenceLine(int w, int h, int x0, int y0, int x1, int y1) {
  Pixels out;
  int64_t shortLen = y1 - y0;
  int64_t longLen = x1 - x0;
  bool yLonger = false;
  // The loop steps along the longer axis, so the line has no gaps. An exact diagonal is a tie and
  // steps along x.
  if (std::llabs(shortLen) > std::llabs(longLen)) {
    std::swap(shortLen, longLen);
    yLonger = true;
  }
  // After the swap the longer length is 0 only for a single point.
  const int64_t inc = longLen == 0 ? 0 : shortLen * 65536 / longLen;
  const auto put = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < w && y < h) out.insert({static_cast<int>(x), static_cast<int>(y)});
  };
  // Positions are in 1/65536 of a pixel, and the added half makes the shift round to the nearest
  // pixel. From (0, 0) to (4, 2) the increment is 0.5, so y runs 0.5, 1.0, 1.5, 2.0, 2.5 and gives
  // rows 0, 1, 1, 2, 2.
  int64_t j = 0x8000 + int64_t{yLonger ? x0 : y0} * 65536;
  const int64_t from = yLonger ? y0 : x0;
  if (longLen > 0) {
    for (int64_t v = from; v <= from + longLen; ++v, j += inc) {
      yLonger ? put(j >> 16, v) : put(v, j >> 16);
    }
  } else {
    // The increment is a signed slope per forward step, so walking backwards subtracts it. A
    // single point also comes here and is set once.
    for (int64_t v = from; v >= from + longLen; --v, j -= inc) {
      yLonger ? put(j >> 16, v) : put(v, j >> 16);
    }
  }
  return out;
}

TEST(RendererMarkers, LinesCrossingTheBorderKeepTheirPixelsInside) {
  const int lines[][4] = {{-10, -3, 20, 7}, {20, 7, -10, -3}, {3, -40, 6, 50},
                          {6, 50, 3, -40},  {-5, 9, 12, -2},  {12, 15, -7, 0}};
  for (const auto& l : lines) {
    SCOPED_TRACE(::testing::Message() << l[0] << "," << l[1] << " → " << l[2] << "," << l[3]);
    BitmapData b = testing::makePicture(10, 10, false, BACKGROUND);
    Renderer::zefla(b, l[0], l[1], l[2], l[3], 0xFFFFFF);
    const Pixels got = changed(b, 0xFFFFFF);
    // Without this check, two empty sets would count as a match.
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got, referenceLine(10, 10, l[0], l[1], l[2], l[3]));
  }
  // Far outside the 32-bit fixed-point range: only the visible steps are visited.
  BitmapData b = testing::makePicture(10, 10, false, BACKGROUND);
  // This line has 2³² steps, too many for the reference loop, so the expected row is written out
  // directly.
  Renderer::zefla(b, std::numeric_limits<int>::min(), 4, std::numeric_limits<int>::max(), 4,
                  0xFFFFFF);
  Pixels row;
  for (int x = 0; x < 10; ++x) row.insert({x, 4});
  EXPECT_EQ(changed(b, 0xFFFFFF), row);
}

}  // namespace
}  // namespace vexelon
