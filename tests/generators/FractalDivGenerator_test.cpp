#include "generators/FractalDivGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "support/GrayPicture.h"

namespace vexelon {
namespace {

using Marks = std::set<std::pair<int, int>>;

constexpr uint32_t MARK = 0xFFFFFFFF;
constexpr uint32_t BLANK = 0xFF000000;

// The marked pixels; every other pixel must be opaque black.
Marks marks(const BitmapData& src) {
  Generator scratch;
  const std::vector<uint32_t> out = FractalDivGenerator::apply(src, scratch);
  EXPECT_EQ(out.size(), static_cast<size_t>(src.width()) * src.height());
  Marks m;
  for (size_t i = 0; i < out.size(); ++i) {
    const int x = static_cast<int>(i % src.width()), y = static_cast<int>(i / src.width());
    if (out[i] == MARK) {
      m.insert({x, y});
    } else {
      EXPECT_EQ(out[i], BLANK) << x << "," << y;
    }
  }
  return m;
}

// Marks at every combination of the given columns and rows.
Marks grid(const std::vector<int>& xs, const std::vector<int>& ys) {
  Marks m;
  for (const int x : xs) {
    for (const int y : ys) m.insert({x, y});
  }
  return m;
}

std::vector<int> every(int step, int end) {
  std::vector<int> v;
  for (int i = 0; i < end; i += step) v.push_back(i);
  return v;
}

TEST(FractalDivGenerator, FlatPictureIsOneZoneWithOnlyItsFirstCornerInside) {
  const Marks expected = {{0, 0}};
  EXPECT_EQ(marks(testing::grayPicture(512, 384, [](int, int) { return 128; })), expected);
}

TEST(FractalDivGenerator, NoiseIsDividedDownToTheSmallestZones) {
  // 512 × 384 halves five times to 16 × 12, whose quarters 8 × 6 are marked unmeasured.
  EXPECT_EQ(marks(testing::noisePicture(512, 384, 11)), grid(every(8, 512), every(6, 384)));
}

TEST(FractalDivGenerator, HalvingKeepsFractionsAndMarksTruncateThem) {
  struct Case {
    int w, h;
    std::vector<int> xs, ys;
  } const cases[] = {
      // 100 × 60 → 50 × 30 → 25 × 15 → 12.5 × 7.5, marked at ⌊12.5·k⌋ and ⌊7.5·k⌋.
      {100, 60, {0, 12, 25, 37, 50, 62, 75, 87}, {0, 7, 15, 22, 30, 37, 45, 52}},
      // Both sides of 20 × 9 exceed 8, so it is measured; its 10 × 4.5 quarters are not.
      {20, 9, {0, 10}, {0, 4}},
      // 9 × 8: too low to measure.
      {9, 8, {0}, {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marks(testing::noisePicture(c.w, c.h, 5)), grid(c.xs, c.ys)) << c.w << "x" << c.h;
  }
}

TEST(FractalDivGenerator, DividesOnlyAboveADeviationOf16) {
  // Half at 0 and half at v: the deviation is exactly v / 2.
  struct Case {
    int level;
    Marks expected;
  } const cases[] = {
      {32, {{0, 0}}},
      {33, grid({0, 10}, {0, 5})},
  };
  for (const Case& c : cases) {
    const BitmapData src =
        testing::grayPicture(20, 10, [&](int x, int) { return x < 10 ? 0 : c.level; });
    EXPECT_EQ(marks(src), c.expected) << "level " << c.level;
  }
}

TEST(FractalDivGenerator, FractionalZonesCountTheirTruncatedPixelsAgainstTheirRealArea) {
  // 25 × 19 with a black 12 × 9 corner varies, so it is split into 12.5 × 9.5 quarters, each
  // taking the pixels between its truncated edges. The bottom right quarter is all white but
  // counts 13 × 10 pixels against an area of 118.75: its deviation comes out at 25.3, so it is
  // split once more (6.25 × 4.75). The other quarters count 108, 117 and 120 pixels and are
  // left whole.
  const BitmapData src =
      testing::grayPicture(25, 19, [](int x, int y) { return x < 12 && y < 9 ? 0 : 255; });
  const Marks expected = {{0, 0}, {12, 0}, {0, 9}, {12, 9}, {18, 9}, {12, 14}, {18, 14}};
  EXPECT_EQ(marks(src), expected);
}

TEST(FractalDivGenerator, EmptySourceGivesNoMarks) {
  Generator scratch;
  EXPECT_TRUE(FractalDivGenerator::apply(BitmapData{}, scratch).empty());
}

}  // namespace
}  // namespace vexelon
