#include "generators/ThresholdGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/Pictures.h"

namespace vexelon {
namespace {

constexpr uint32_t ON = 0xFFFFFFFF;
constexpr uint32_t OFF = 0xFF000000;

TEST(ThresholdGenerator, MarksTheBlackPixelsThatTouchABrightSquareEdgeToEdge) {
  // A 4 × 3 square at (4, 3) on black. The map is the ring of 4-neighbours around it: not its
  // diagonal corners, nothing inside. The level compared is the blue channel's, strictly above.
  struct Case {
    uint32_t square;
    uint32_t threshold;
    bool ring;
  } const cases[] = {
      {0xFFFFFF, 128, true},         {0xC8C8C8, 199, true}, {0xC8C8C8, 200, false},  // not above
      {0xFFFFFF, 255, false},         // nothing is above 255
      {0x0000FF, 128, true},          // blue decides
      {0xFFFF00, 128, false},         // red and green do not
      {0xC8C8C8, 0x100 + 199, true},  // only the threshold's low 8 bits count
  };
  constexpr int W = 12, H = 10;
  Generator scratch;
  for (const Case& c : cases) {
    BitmapData src = testing::makePicture(W, H, false, 0);
    src.fillRect({4, 3, 4, 3}, c.square);
    const std::vector<uint32_t> map = ThresholdGenerator::apply(src, c.threshold, scratch);
    ASSERT_EQ(map.size(), static_cast<size_t>(W * H));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const bool besideColumns = x >= 4 && x < 8 && (y == 2 || y == 6);
        const bool besideRows = y >= 3 && y < 6 && (x == 3 || x == 8);
        const uint32_t expected = c.ring && (besideColumns || besideRows) ? ON : OFF;
        ASSERT_EQ(map[y * W + x], expected)
            << std::hex << c.square << " > " << c.threshold << std::dec << " at " << x << "," << y;
      }
    }
  }
}

TEST(ThresholdGenerator, BrightAreaOnTheBorderIsOutlinedOnlyInside) {
  // Beyond the border the picture repeats its edge pixels, so a bright left half has its
  // contour in the first black column and nowhere along the picture's edge.
  constexpr int W = 8, H = 5;
  Generator scratch;
  BitmapData src = testing::makePicture(W, H, false, 0);
  src.fillRect({0, 0, 3, H}, 0xFFFFFF);
  const std::vector<uint32_t> map = ThresholdGenerator::apply(src, 0, scratch);
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(map[i], i % W == 3 ? ON : OFF) << i;
}

TEST(ThresholdGenerator, EmptySourceGivesAnEmptyMap) {
  Generator scratch;
  EXPECT_TRUE(ThresholdGenerator::apply(BitmapData{}, 10, scratch).empty());
}

}  // namespace
}  // namespace vexelon
