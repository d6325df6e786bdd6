#include "generators/IsolineGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "generators/Generator.h"
#include "support/GrayPicture.h"

namespace vexelon {
namespace {

// Levels 0–255 from left to right, on three identical rows.
BitmapData ramp() {
  return testing::grayPicture(256, 3, [](int x, int) { return x; });
}

TEST(IsolineGenerator, PosterizesIntoTheLowByteWithCarries) {
  // Each pixel of the palette-mapped picture is the 32-bit sum palette[R] + (G << 8) + B +
  // (A << 24): the palette value lands on blue and carries into green, and from green into red.
  struct Case {
    int poster;
    std::vector<std::pair<int, uint32_t>> steps;  // first level of each step, its value
  } const cases[] = {
      {2, {{0, 0}, {128, 255}}},
      {3, {{0, 0}, {86, 127}, {171, 255}}},
      {4, {{0, 0}, {64, 85}, {128, 170}, {192, 255}}},
      {5, {{0, 0}, {52, 63}, {103, 127}, {154, 191}, {205, 255}}},
      {6, {{0, 0}, {43, 51}, {86, 102}, {128, 153}, {171, 204}, {214, 255}}},
  };
  const BitmapData src = ramp();
  Generator scratch;
  for (const Case& c : cases) {
    IsolineGenerator::apply(src, c.poster, scratch);
    const BitmapData& posterized = scratch.ofscr0;
    ASSERT_EQ(posterized.width(), 256);
    size_t step = 0;
    for (int v = 0; v < 256; ++v) {
      while (step + 1 < c.steps.size() && c.steps[step + 1].first <= v) ++step;
      const uint32_t expected = 0xFF000000U + (static_cast<uint32_t>(v) << 8) +
                                static_cast<uint32_t>(v) + c.steps[step].second;
      ASSERT_EQ(posterized.getPixel32(v, 1), expected) << "poster " << c.poster << " level " << v;
    }
  }
  // Level 255 with palette 255: 0xFF + 0xFF carries into green, whose 0xFF carries into red.
  EXPECT_EQ(scratch.ofscr0.getPixel32(255, 0), 0xFF0100FEU);
}

TEST(IsolineGenerator, MarksTheDarkSideOfLevelStepsAndTheBrightSideOfWraps) {
  // On a ramp the blue Laplacian is (low byte to the left) + (to the right) − 2·(own). It
  // passes 16 on the darker side of an upward jump of (v + palette[v]) mod 256, and just past
  // the level where that sum wraps past 255.
  struct Case {
    int poster;
    std::vector<int> marked;
  } const cases[] = {
      {2, {}},              // 126, 127, 127, 128 … across 127 | 128: no jump at all
      {3, {85, 129, 170}},  // 129: 128 + 127 = 255, then 129 + 127 wraps to 0
      {4, {63, 128, 191}},  // 128: 127 + 85 = 212, then 128 + 170 wraps to 42
  };
  const BitmapData src = ramp();
  Generator scratch;
  for (const Case& c : cases) {
    const std::vector<uint32_t> map = IsolineGenerator::apply(src, c.poster, scratch);
    ASSERT_EQ(map.size(), 256U * 3);
    for (int y = 0; y < 3; ++y) {
      std::vector<int> marked;
      for (int x = 0; x < 256; ++x) {
        if ((map[y * 256 + x] & 0xFF) > 16) marked.push_back(x);
      }
      EXPECT_EQ(marked, c.marked) << "poster " << c.poster << " row " << y;
    }
  }
}

TEST(IsolineGenerator, CountsThatMakeNoStepsGiveTheGrayscaleCurvatureOnly) {
  // 1 divides 0 by 0 and 0 divides by 0; neither is passed by the shell, and both must give
  // a flat palette rather than undefined values.
  const BitmapData flat = testing::grayPicture(6, 4, [](int, int) { return 200; });
  Generator scratch;
  for (const int poster : {1, 0}) {
    const std::vector<uint32_t> map = IsolineGenerator::apply(flat, poster, scratch);
    ASSERT_EQ(map.size(), 24U);
    for (const uint32_t p : map) ASSERT_EQ(p, 0xFF000000U) << "poster " << poster;
    EXPECT_EQ(scratch.ofscr0.getPixel32(0, 0), 0xFF00C8C8U) << "poster " << poster;
  }
}

}  // namespace
}  // namespace vexelon
