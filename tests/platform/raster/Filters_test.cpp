/*
 * Checks the BitmapData filters (colour matrix, convolution, box blur, threshold and palette map)
 * on small synthetic pictures whose results can be worked out by hand. A filter is called on the
 * destination and takes the source as an argument; passing the same bitmap for both exercises the
 * in-place case. Each test builds its own pictures, so the tests share only the helpers and the
 * grey matrix and can run in any order. Expected values are exact 0xAARRGGBB pixels, except where
 * repeated rounding needs a tolerance.
 */
#include "platform/raster/Filters.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "platform/raster/BitmapData.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

BitmapData make(int w, int h, bool transparent, uint32_t fill = 0) {
  return testing::makePicture(w, h, transparent, fill);
}

uint32_t red(uint32_t p) {
  return (p >> 16) & 0xFF;
}

// Each row yields one output channel in the order red, green, blue, alpha; its columns weigh the
// input channels in that order, and the fifth is an offset. The last row carries alpha over
// unchanged.
const ColorMatrix GRAY = {{0.298912, 0.586611, 0.114478, 0, 0,  //
                           0.298912, 0.586611, 0.114478, 0, 0,  //
                           0.298912, 0.586611, 0.114478, 0, 0,  //
                           0,        0,        0,        1, 0}};

TEST(ColorMatrixFilter, GrayscaleWeightsRoundToNearest) {
  const uint32_t in[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
  const uint32_t gray[] = {76, 150, 29, 255, 0};  // 76.2, 149.6, 29.2, 255.0003, 0
  BitmapData b = make(5, 1, false);
  for (int x = 0; x < 5; ++x) b.setPixel32(x, 0, in[x]);
  // All three colour rows read all three inputs, so a pixel must be read whole before any of its
  // channels is overwritten.
  b.applyColorMatrix(b, GRAY);  // in place
  for (int x = 0; x < 5; ++x) {
    // Multiplying by 0x010101 copies the grey level into three bytes: 76 is 0x4C and becomes
    // 0x4C4C4C.
    EXPECT_EQ(b.getPixel32(x, 0), 0xFF000000u | gray[x] * 0x010101u) << x;
  }
}

TEST(ColorMatrixFilter, OffsetsClampAndAlphaRow) {
  ColorMatrix m;
  m.m = {2, 0, 0,   0,   0,     // red doubled: clamps at 255
         0, 1, 0,   0,   -300,  // green pushed below 0
         0, 0, 0.5, 0,   0,     // 101 · 0.5 = 50.5 rounds up
         0, 0, 0,   0.5, 10};   // alpha halved plus 10
  BitmapData src = make(1, 1, true, 0xC8C8C865);
  BitmapData dst = make(1, 1, true);
  dst.applyColorMatrix(src, m);
  // The source has alpha, red and green 200 and blue 101. Red 400 clamps to 0xFF, green 200 - 300
  // clamps to 0, blue 50.5 becomes 51 (0x33), and alpha 200 / 2 + 10 = 110 is 0x6E.
  EXPECT_EQ(dst.getPixel32(0, 0), 0x6EFF0033u);
  BitmapData opaque = make(1, 1, false);
  opaque.applyColorMatrix(src, m);
  // The same matrix computes alpha 110 here too, but a bitmap without transparency must stay at
  // 0xFF.
  EXPECT_EQ(opaque.getPixel32(0, 0) >> 24, 0xFFu);
}

ConvolutionKernel laplacian() {
  // The weights add up to 0, so flat areas cancel out, and a divisor of 1 with bias 0 leaves the
  // sum as it is.
  return {3, 3, {0, 1, 0, 1, -4, 1, 0, 1, 0}, 1, 0};
}

TEST(ConvolutionFilter, LaplacianOfAUniformPictureIsZeroUpToTheBorder) {
  // Edge clamping repeats the border pixels; padding with black would light the border up.
  BitmapData src = make(7, 5, false, 0x8040C0);
  // Starting from white makes any pixel the filter fails to write show up as a mismatch with
  // black.
  BitmapData dst = make(7, 5, false, 0xFFFFFF);
  dst.applyConvolution(src, laplacian());
  for (uint32_t p : dst.pixels()) ASSERT_EQ(p, 0xFF000000u);
}

TEST(ConvolutionFilter, LaplacianOfASquareLightsItsFourConnectedRing) {
  BitmapData b = make(9, 9, false, 0x000000);
  b.fillRect({3, 3, 3, 3}, 0xFFFFFF);
  b.applyConvolution(b, laplacian());  // in place
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      const bool inX = x >= 3 && x <= 5, inY = y >= 3 && y <= 5;
      // A black pixel directly beside the square sums to 255. Inside, the centre gives 4 * 255 - 4
      // * 255 = 0, and the square's edges and corners go negative and clamp to 0. Pixels touching
      // only diagonally, such as (2,2), have no weighted white neighbour. In place, this holds
      // only if neighbours are read before they are overwritten.
      const bool ring = (inX && (y == 2 || y == 6)) || (inY && (x == 2 || x == 6));
      EXPECT_EQ(b.getPixel32(x, y), ring ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST(ConvolutionFilter, DivisorBiasNonSquareKernelsAndAlpha) {
  // A horizontal gradient 0, 10, 20, ... with varying alpha.
  BitmapData src = make(6, 2, true);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 6; ++x)
      src.setPixel32(x, y, (static_cast<uint32_t>(40 * x + 7) << 24) | (10u * x) * 0x010101u);
  }
  struct Case {
    ConvolutionKernel k;
    std::array<uint32_t, 6> want;  // red of row 0
  };
  // Row 0 holds 0, 10, 20, 30, 40, 50. In the first case x = 0 gives 10 - 0, with the missing left
  // neighbour read as pixel 0 itself, while x = 1 gives 20 - 0. A mirrored kernel would go
  // negative and clamp to 0. In the fourth case x = 0 sums 0 + 0 + 0 + 10 + 20 = 30.
  const Case cases[] = {
      {{3, 1, {-1, 0, 1}, 1, 0}, {10, 20, 20, 20, 20, 10}},           // clamped ends see one step
      {{3, 1, {-1, 0, 1}, 4, 100}, {103, 105, 105, 105, 105, 103}},   // 2.5 rounds up
      {{1, 3, {1, 1, 1}, 3, 0}, {0, 10, 20, 30, 40, 50}},             // vertical: rows are equal
      {{5, 1, {1, 1, 1, 1, 1}, 0, 0}, {30, 60, 100, 150, 190, 220}},  // divisor 0 acts as 1
      {{1, 1, {-1}, 1, 255}, {255, 245, 235, 225, 215, 205}},
  };
  for (const Case& c : cases) {
    BitmapData dst = make(6, 2, true);
    dst.applyConvolution(src, c.k);
    for (int x = 0; x < 6; ++x) {
      const uint32_t p = dst.getPixel32(x, 0);
      EXPECT_EQ(red(p), c.want[x]) << "case " << &c - cases << " x " << x;
      EXPECT_EQ(p >> 24, src.getPixel32(x, 0) >> 24);  // alpha kept
      EXPECT_EQ(p & 0xFF, red(p));                     // channels filtered alike
    }
  }
}

TEST(BoxBlurFilter, TwoPixelBoxSpreadsAQuarterEachSide) {
  BitmapData b = make(5, 5, false, 0x000000);
  b.setPixel32(2, 2, 0xFFFFFFFF);
  // A box two pixels wide, centred on a pixel, covers that pixel fully and half of each neighbour,
  // hence the quarter, half, quarter weights.
  b.applyBoxBlur(b, 2, 2, 1);
  // (1/4, 1/2, 1/4) in each direction: 255/4, 255/8, 255/16.
  const uint32_t want[3][3] = {{16, 32, 16}, {32, 64, 32}, {16, 32, 16}};
  double total = 0;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      const uint32_t v = red(b.getPixel32(x, y));
      total += v;
      const bool near = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(v, near ? want[y - 1][x - 1] : 0u) << x << "," << y;
    }
  }
  // The rounded values add up to 64 + 4 * 32 + 4 * 16 = 256, so the tolerance covers rounding
  // while still catching lost or added brightness.
  EXPECT_NEAR(total, 255, 4);
}

TEST(BoxBlurFilter, QualityRepeatsThePassAndEdgesClamp) {
  std::mt19937 rng(3);
  BitmapData src = make(40, 30, false);
  // This writes raw pixels, so the opaque alpha has to be put in by hand.
  for (uint32_t& p : src.pixels()) p = rng() | 0xFF000000u;
  BitmapData three = make(40, 30, false);
  three.applyBoxBlur(src, 2, 2, 3);
  BitmapData once = src.clone();
  for (int i = 0; i < 3; ++i) once.applyBoxBlur(once, 2, 2, 1);
  int worst = 0;
  for (size_t i = 0; i < src.pixels().size(); ++i) {
    worst = std::max(worst, std::abs(static_cast<int>(red(three.pixels()[i])) -
                                     static_cast<int>(red(once.pixels()[i]))));
  }
  EXPECT_LE(worst, 1);  // only the intermediate roundings differ
  // Guards against the comparison above passing because neither blur did anything.
  EXPECT_NE(three.getVector(), src.getVector());

  // A uniform picture stays uniform, borders included; sizes of one or less change nothing.
  BitmapData flat = make(6, 4, false, 0x204060);
  flat.applyBoxBlur(flat, 7, 3.5, 3);
  for (uint32_t p : flat.pixels()) ASSERT_EQ(p, 0xFF204060u);
  BitmapData same = make(40, 30, false);
  // The destination starts out different from the source, so a blur that changes nothing must
  // still copy the picture across.
  same.applyBoxBlur(src, 1, 1, 3);
  EXPECT_EQ(same.getVector(), src.getVector());
  same.applyBoxBlur(src, 4, 4, 0);
  EXPECT_EQ(same.getVector(), src.getVector());
}

TEST(BoxBlurFilter, OneAxisOnlyAndOddSizes) {
  BitmapData b = make(7, 3, false, 0x000000);
  b.fillRect({3, 0, 1, 3}, 0xFFFFFF);  // a vertical line
  // The width of 3 spreads 255 into three columns of 85. The height of 8 exceeds the picture's 3
  // rows, but clamping repeats identical rows, so the vertical average is unchanged.
  b.applyBoxBlur(b, 3, 8, 1);          // vertical blur leaves a vertical line alone
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(red(b.getPixel32(2, y)), 85u);
    EXPECT_EQ(red(b.getPixel32(3, y)), 85u);
    EXPECT_EQ(red(b.getPixel32(4, y)), 85u);
    EXPECT_EQ(red(b.getPixel32(1, y)), 0u);
  }
}

TEST(BoxBlurFilter, TransparentPixelsLendNoColour) {
  BitmapData b = make(5, 1, true, 0x0000FF00);  // invisible green
  b.setPixel32(2, 0, 0xFFFF0000);
  // Colours must be weighted by alpha: the neighbour gets alpha 255 / 4, rounded to 64 (0x40), yet
  // keeps full red. A plain per-channel average would mix in three quarters of the invisible
  // green.
  b.applyBoxBlur(b, 2, 1, 1);
  EXPECT_EQ(b.getPixel32(1, 0), 0x40FF0000u);
  EXPECT_EQ(b.getPixel32(2, 0), 0x80FF0000u);
  EXPECT_EQ(b.getPixel32(0, 0) >> 24, 0u);
}

TEST(ThresholdFilter, ComparesMaskedValuesAndCounts) {
  BitmapData src = make(10, 1, true);
  for (int x = 0; x < 10; ++x) src.setPixel32(x, 0, 0x80000000u | (x << 16) | 0x77);
  struct Case {
    ThresholdOperation op;
    uint32_t expectedCount;
  };
  // Red runs from 0 to 9 and is compared with 4, so 0 to 3 are less, 5 to 9 are greater, and one
  // is equal.
  const Case cases[] = {{ThresholdOperation::Less, 4},    {ThresholdOperation::LessOrEqual, 5},
                        {ThresholdOperation::Greater, 5}, {ThresholdOperation::GreaterOrEqual, 6},
                        {ThresholdOperation::Equal, 1},   {ThresholdOperation::NotEqual, 9}};
  for (const Case& c : cases) {
    for (bool copySource : {false, true}) {
      BitmapData dst = make(10, 1, true, 0x11111111);
      // The blue 0x77 and alpha are masked away; only red (4) decides.
      const uint32_t n = dst.threshold(src, c.op, 0xFF04FFFF, 0xFF00FF00, 0x00FF0000, copySource);
      EXPECT_EQ(n, c.expectedCount);
      uint32_t set = 0;
      for (int x = 0; x < 10; ++x) {
        const uint32_t p = dst.getPixel32(x, 0);
        // The replacement colour matches neither the old destination fill nor any source pixel,
        // whose alpha is 0x80, so finding it proves the pixel passed the test.
        if (p == 0xFF00FF00u) {
          ++set;
        } else {
          EXPECT_EQ(p, copySource ? src.getPixel32(x, 0) : 0x11111111u);
        }
      }
      EXPECT_EQ(set, c.expectedCount);
    }
  }
}

TEST(ThresholdFilter, ComparesAsUnsignedAndKeepsOpaqueAlpha) {
  BitmapData b = make(2, 1, false, 0x000000);
  b.setPixel32(1, 0, 0xFFFFFFFF);
  // 0xFF000000 would be negative as a signed number; unsigned, it is below 0xFFFFFFFF only.
  EXPECT_EQ(b.threshold(b, ThresholdOperation::Greater, 0xFF000000, 0x00FF0000, 0xFFFFFFFF, false),
            1u);
  // The replacement colour was given with alpha 0; the opaque bitmap stores it with 0xFF.
  EXPECT_EQ(b.getPixel32(1, 0), 0xFFFF0000u);
  EXPECT_EQ(b.getPixel32(0, 0), 0xFF000000u);
}

TEST(PaletteMapFilter, SumsTablesWithCarriesAndNoClamp) {
  // The local table named red hides the red() helper within this test.
  std::vector<uint32_t> red(256), green(256), alpha(256);
  for (int i = 0; i < 256; ++i) {
    red[i] = 200;           // lands in the blue byte
    green[i] = 0x00FF0000;  // adds to the red byte
    alpha[i] = 0xFF000000;
  }
  BitmapData src = make(1, 1, true, 0x01020364);  // B = 100
  BitmapData dst = make(1, 1, true);
  dst.paletteMap(src, red, green, {}, alpha);
  // 200 + 100 = 300 carries into green; 0xFF000000 + 0x00FF0000 + 0x12C: no byte clamps.
  EXPECT_EQ(dst.getPixel32(0, 0), 0xFFFF012Cu);

  // Carries run on through the alpha byte and wrap.
  std::vector<uint32_t> all(256, 0xFFFFFFFF);
  dst.paletteMap(src, {}, {}, all, {});
  // Red, green and alpha have no table and keep 0x01020300; adding 0xFFFFFFFF modulo 2^32 takes
  // one away, leaving 0x010202FF.
  EXPECT_EQ(dst.getPixel32(0, 0), 0x01020300u + 0xFFFFFFFFu);
}

TEST(PaletteMapFilter, EmptyTablesPassChannelsThroughInPlace) {
  std::mt19937 rng(11);
  BitmapData b = make(16, 16, true);
  for (uint32_t& p : b.pixels()) p = rng();
  const std::vector<uint32_t> before = b.getVector();
  b.paletteMap(b, {}, {}, {}, {});
  EXPECT_EQ(b.getVector(), before);

  std::vector<uint32_t> invertRed(256);
  // Entries are whole 32-bit values added into the pixel, so the inverted level must already be
  // shifted into the red byte.
  for (uint32_t i = 0; i < 256; ++i) invertRed[i] = (255 - i) << 16;
  b.paletteMap(b, invertRed, {}, {}, {});
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(b.pixels()[i], (before[i] & 0xFF00FFFFu) | ((255 - red(before[i])) << 16));
  }
  BitmapData opaque = make(1, 1, false, 0x123456);
  std::vector<uint32_t> zero(256, 0);
  // With four zero tables the sum is 0, alpha included, so the 0xFF expected below comes from the
  // bitmap being opaque.
  opaque.paletteMap(opaque, zero, zero, zero, zero);
  EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF000000u);
}

}  // namespace
}  // namespace vexelon
