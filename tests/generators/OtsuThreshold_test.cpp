/*
 * Checks the choice of a black and white threshold from a picture or a bare histogram, and the
 * colour matrix and convolution kernels that prepare pictures. Small pictures with known levels
 * make each expected value easy to work out by hand.
 */
#include "generators/OtsuThreshold.h"

#include <gtest/gtest.h>

#include "generators/Effects.h"
#include "platform/raster/BitmapData.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

// Fills an 8 by 4 picture with the second level, then paints the first over the left columns. With
// 8 columns nothing of the second level is left.
BitmapData twoLevels(int firstLevel, int firstColumns, int secondLevel) {
  const auto gray = [](int v) { return static_cast<uint32_t>(v * 0x010101); };
  BitmapData b = testing::makePicture(8, 4, false, gray(secondLevel));
  b.fillRect({0, 0, firstColumns, 4}, gray(firstLevel));
  return b;
}

// The result is the darker level itself: for 50 and 200 each cut from 50 to 199 separates the same
// pixels, and the lowest wins.
TEST(OtsuThreshold, SeparatesTwoLevelsAtTheLowerOneAndKeepsTheLowestTie) {
  struct Case {
    int first, columns, second;
    uint32_t expected;
  } const cases[] = {
      {77, 8, 0, 0},     // a single level
      {0, 4, 255, 0},    // black and white: every level ties, 0 comes first
      {50, 2, 200, 50},  // 25 % at 50, 75 % at 200
      {10, 6, 240, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OtsuThreshold::apply(twoLevels(c.first, c.columns, c.second)), c.expected)
        << c.first << "/" << c.second;
  }
}

TEST(OtsuThreshold, WorksInDoubleForLargePictures) {
  // wB · wF exceeds 32 bits here: 100 M pixels split in two.
  std::array<double, 256> h{};
  // The product of the two weights is 4e7 · 6e7 = 2.4e15, while 32 bits end near 4.3e9.
  h[20] = 4e7;
  h[180] = 6e7;
  EXPECT_EQ(OtsuThreshold::fromHistogram(h, 1e8), 20U);
}

TEST(Effects, GrayscaleWeightsAndClamping) {
  BitmapData b = testing::makePicture(3, 1, false, 0xFF0000);
  b.setPixel(1, 0, 0xFFFFFF);
  b.setPixel(2, 0, 0x0000FF);
  // Source and target are the same picture, so the matrix has to work in place. Fractions are cut
  // off: 76.2 becomes 0x4C = 76.
  b.applyColorMatrix(b, Effects::GRAYSCALE);
  EXPECT_EQ(b.getPixel32(0, 0), 0xFF4C4C4CU);  // 0.298912 · 255 = 76.2
  EXPECT_EQ(b.getPixel32(1, 0), 0xFFFFFFFFU);  // 255.0003, clamped
  EXPECT_EQ(b.getPixel32(2, 0), 0xFF1D1D1DU);  // 0.114478 · 255 = 29.2
}

TEST(Effects, LaplacianIsZeroOnUniformPicturesUpToTheBorder) {
  BitmapData src = testing::makePicture(5, 4, false, 0x7F3A10);
  // Starts out white, so a border pixel the convolution left out would show up as not black.
  BitmapData dst = testing::makePicture(5, 4, false, 0xFFFFFF);
  dst.applyConvolution(src, Effects::EDGE3);
  for (const uint32_t p : dst.pixels()) ASSERT_EQ(p, 0xFF000000U);
}

TEST(Effects, DespeckleKeepsUniformPicturesUnchanged) {
  // The kernel's weights sum to its divisor, so flat areas pass through.
  BitmapData b = testing::makePicture(6, 6, false, 0x406080);
  b.applyConvolution(b, Effects::DESPECKLE);
  for (const uint32_t p : b.pixels()) ASSERT_EQ(p, 0xFF406080U);
}

}  // namespace
}  // namespace vexelon
