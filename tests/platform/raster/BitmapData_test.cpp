/*
 * Checks a picture of 32-bit pixels, laid out as alpha, red, green and blue from the top byte
 * down: its sizes, its pixel access, its reuse of memory, and copying and drawing from one picture
 * into another. The sources are small pictures with known content from make, numbered and noise.
 * Most drawing tests go through the target pixel by pixel, work out independently which source
 * pixel belongs there and compare. Smooth draws are judged by what must hold for an average:
 * limits, symmetry, and plain areas that stay as they were.
 */
#include "platform/raster/BitmapData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>

#include "support/Pictures.h"

namespace vexelon {
namespace {

BitmapData make(int w, int h, bool transparent, uint32_t fill = 0) {
  return testing::makePicture(w, h, transparent, fill);
}

// Every pixel different, so that a misplaced pixel shows.
BitmapData numbered(int w, int h) {
  // Red is 40 * x and green 40 * y, so width and height may go up to 7; at x = 7 the 280 would
  // spill into the next channel. The blue of 7 keeps pixel (0, 0) apart from a black background.
  BitmapData b = make(w, h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      b.setPixel32(x, y, 0xFF000000u | (x * 40) << 16 | (y * 40) << 8 | 7);
  }
  return b;
}

BitmapData noise(int w, int h, bool transparent, uint32_t seed) {
  BitmapData b = make(w, h, transparent);
  // The standard fixes the output of mt19937, so a seed gives the same picture on each run.
  // Writing through pixels() goes straight to the memory, past the forced alpha of setPixel32, so
  // an opaque picture has to get its 255 here.
  std::mt19937 rng(seed);
  for (uint32_t& p : b.pixels()) p = transparent ? rng() : (rng() | 0xFF000000u);
  return b;
}

TEST(BitmapData, RefusesBadSizesBeforeAllocatingAndNamesThem) {
  struct Case {
    int64_t w, h;
    const char* named;
  };
  // Sizes are 64-bit so that the check sees the real numbers. 20000 x 20000 is 400 million pixels
  // against a limit of 150 million. In the last case the product is 2 to the power of 80, which
  // does not fit into 64 bits, so the check cannot rely on simply multiplying.
  const Case cases[] = {{0, 10, "0 x 10"},
                        {10, 0, "10 x 0"},
                        {-3, 5, "-3 x 5"},
                        {20000, 20000, "20000 x 20000"},
                        {BitmapData::MAX_PIXELS + 1, 1, "150000001 x 1"},
                        {int64_t{1} << 40, int64_t{1} << 40, "1099511627776 x 1099511627776"}};
  for (const Case& c : cases) {
    const Status s = BitmapData::checkSize(c.w, c.h);
    ASSERT_FALSE(s.ok()) << c.named;
    EXPECT_NE(s.error().message.find(c.named), std::string::npos) << s.error().message;
  }
  EXPECT_TRUE(BitmapData::checkSize(1, 1).ok());
  EXPECT_TRUE(BitmapData::checkSize(15000, 10000).ok());
  EXPECT_FALSE(BitmapData::create(0, 5, true).ok());
  EXPECT_FALSE(BitmapData::create(20000, 20000, true).ok());
}

TEST(BitmapData, OpaquePicturesKeepAlpha255) {
  BitmapData b = make(3, 2, false, 0x00123456);
  EXPECT_EQ(b.getPixel32(0, 0), 0xFF123456u);
  b.setPixel32(1, 1, 0x10ABCDEF);
  EXPECT_EQ(b.getPixel32(1, 1), 0xFFABCDEFu);
  b.fillRect({0, 0, 1, 1}, 0);
  EXPECT_EQ(b.getPixel32(0, 0), 0xFF000000u);

  // A transparent picture keeps the colour under an alpha of 0, which means that colours are
  // stored as given and not multiplied by alpha.
  BitmapData t = make(3, 2, true, 0x00123456);
  EXPECT_EQ(t.getPixel32(0, 0), 0x00123456u);
  t.setPixel(0, 0, 0xFFAABBCC);  // colour only; alpha stays
  EXPECT_EQ(t.getPixel32(0, 0), 0x00AABBCCu);
}

TEST(BitmapData, OutsideReadsZeroAndWritesAreIgnored) {
  BitmapData b = make(4, 3, true, 0x11223344);
  // Without a test of x, (4, 0) would become index 4, which is pixel (0, 1), and the loop below
  // would see a neighbour changed. For the last pair, y * width overflows an int, so the range has
  // to be tested before an index is formed.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {1 << 30, 1 << 30}}) {
    EXPECT_EQ(b.getPixel32(x, y), 0u);
    b.setPixel32(x, y, 0xFFFFFFFF);
    b.setPixel(x, y, 0xFFFFFF);
  }
  for (uint32_t p : b.pixels()) EXPECT_EQ(p, 0x11223344u);
}

TEST(BitmapData, RecycleKeepsAMatchingPictureAndReplacesOthers) {
  BitmapData b = make(100, 100, false, 0x000000);
  b.setPixel32(5, 5, 0xFF0000FF);
  const uint32_t* before = b.pixels().data();
  ASSERT_TRUE(b.recycle(100, 100, false).ok());
  EXPECT_EQ(b.pixels().data(), before);
  // Recycling a matching picture does not clear it: the blue pixel is still there. A caller that
  // needs a known background has to use recycleAndFill.
  EXPECT_EQ(b.getPixel32(5, 5), 0xFF0000FFu);
  EXPECT_EQ(b.getPixel32(0, 0), 0xFF000000u);

  // Same size, other transparency: a new picture in the default fill.
  ASSERT_TRUE(b.recycle(100, 100, true).ok());
  EXPECT_TRUE(b.transparent());
  EXPECT_EQ(b.getPixel32(5, 5), BitmapData::DEFAULT_FILL);

  ASSERT_TRUE(b.recycle(30, 20, true).ok());
  EXPECT_EQ(b.width(), 30);
  EXPECT_EQ(b.height(), 20);
  EXPECT_EQ(b.getPixel32(29, 19), BitmapData::DEFAULT_FILL);

  // A default picture has nothing to keep.
  BitmapData none;
  ASSERT_TRUE(none.recycle(2, 2, false).ok());
  EXPECT_EQ(none.getPixel32(1, 1), BitmapData::DEFAULT_FILL);
}

TEST(BitmapData, RecycleAndFillFillsEitherWay) {
  BitmapData b = make(10, 10, true, 0xFFFFFFFF);
  const uint32_t* before = b.pixels().data();
  ASSERT_TRUE(b.recycleAndFill(10, 10, true, 0x00000000).ok());
  EXPECT_EQ(b.pixels().data(), before);
  for (uint32_t p : b.pixels()) ASSERT_EQ(p, 0u);
  ASSERT_TRUE(b.recycleAndFill(10, 10, false, 0x0000FF).ok());
  EXPECT_FALSE(b.transparent());
  for (uint32_t p : b.pixels()) ASSERT_EQ(p, 0xFF0000FFu);
}

TEST(BitmapData, FailedRecycleLeavesThePictureAlone) {
  BitmapData b = make(4, 4, false, 0x123456);
  // The size has to be checked before the old pixels are let go, or a refused size would leave
  // nothing behind.
  EXPECT_FALSE(b.recycle(0, 4, false).ok());
  EXPECT_FALSE(b.recycleAndFill(20000, 20000, false, 0).ok());
  EXPECT_EQ(b.width(), 4);
  EXPECT_EQ(b.getPixel32(3, 3), 0xFF123456u);
}

TEST(BitmapData, CloneIsIndependentAndDisposeEmpties) {
  BitmapData a = noise(5, 4, true, 1);
  BitmapData c = a.clone();
  EXPECT_EQ(c.getVector(), a.getVector());
  EXPECT_TRUE(c.transparent());
  c.setPixel32(0, 0, 0x01020304);
  EXPECT_NE(a.getPixel32(0, 0), 0x01020304u);
  a.dispose();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.width(), 0);
  EXPECT_EQ(a.height(), 0);
  EXPECT_EQ(a.getPixel32(0, 0), 0u);
}

TEST(BitmapData, FillRectIsClipped) {
  BitmapData b = make(4, 3, true, 0);
  b.fillRect({-2, 1, 4, 10}, 0x80FF0000);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(b.getPixel32(x, y), (y >= 1 && x < 2) ? 0x80FF0000u : 0u) << x << "," << y;
    }
  }
  b.fillRect({3, 0, 1 << 30, 1 << 30}, 0x01010101);  // no overflow at the far edge
  EXPECT_EQ(b.getPixel32(3, 2), 0x01010101u);
}

TEST(BitmapData, CopyPixelsClipsBothSides) {
  const BitmapData src = numbered(4, 4);
  struct Case {
    Rect r;
    int dx, dy;
  };
  const Case cases[] = {{{0, 0, 4, 4}, 0, 0},   {{1, 1, 2, 2}, 3, 0},   {{-2, -1, 5, 5}, 0, 0},
                        {{0, 0, 4, 4}, -2, -3}, {{2, 0, 10, 10}, 4, 4}, {{0, 0, 4, 4}, 100, 0}};
  for (const Case& c : cases) {
    BitmapData dst = make(5, 5, false, 0x000000);
    dst.copyPixels(src, c.r, c.dx, c.dy);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 5; ++x) {
        // Worked backwards from the destination, so that the expectation does not repeat the
        // clipping under test. For the rectangle at (-2, -1) copied to (0, 0), pixel (2, 1) takes
        // source (0, 0): cutting off the outside part must shift the target by as much.
        const int sx = x - c.dx + c.r.x, sy = y - c.dy + c.r.y;
        const bool inside = sx >= std::max(c.r.x, 0) && sy >= std::max(c.r.y, 0) &&
                            sx < std::min(c.r.x + c.r.width, 4) &&
                            sy < std::min(c.r.y + c.r.height, 4);
        EXPECT_EQ(dst.getPixel32(x, y), inside ? src.getPixel32(sx, sy) : 0xFF000000u)
            << "case " << &c - cases << " at " << x << "," << y;
      }
    }
  }
}

TEST(BitmapData, CopyPixelsWithAndWithoutAlphaMerge) {
  BitmapData src = make(1, 1, true, 0x80FF0000);  // half-transparent red
  BitmapData opaque = make(1, 1, false, 0x0000FF);
  opaque.copyPixels(src, src.rect(), 0, 0, false);
  EXPECT_EQ(opaque.getPixel32(0, 0), 0xFFFF0000u);  // replaced, alpha forced
  opaque.fill(0x0000FF);
  opaque.copyPixels(src, src.rect(), 0, 0, true);
  EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF80007Fu);  // 128/255 red over blue

  BitmapData clear = make(1, 1, true, 0x00000000);
  clear.copyPixels(src, src.rect(), 0, 0, true);
  EXPECT_EQ(clear.getPixel32(0, 0), 0x80FF0000u);  // nothing below: colour kept
  BitmapData below = make(1, 1, true, 0x800000FF);
  below.copyPixels(src, src.rect(), 0, 0, false);
  EXPECT_EQ(below.getPixel32(0, 0), 0x80FF0000u);
  below.fill(0x800000FF);
  below.copyPixels(src, src.rect(), 0, 0, true);
  // Colours are weighted by alpha and divided by the resulting alpha. The red counts 128 and the
  // blue 128 * 127 / 255 = 63.75, together 191.75, so red is 255 * 128 / 191.75 = 170 and blue 255
  // * 63.75 / 191.75 = 85.
  const uint32_t p = below.getPixel32(0, 0);
  EXPECT_EQ(p >> 24, 192u);  // 128 + 128·127/255
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 170, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 85, 1);
  EXPECT_EQ((p >> 8) & 0xFF, 0u);
}

TEST(BitmapData, CopyPixelsOntoItselfOverlapping) {
  BitmapData b = numbered(6, 1);
  const BitmapData original = b.clone();
  // A plain copy from left to right would read pixels it has just written and spread pixel 0 over
  // the whole row. The result must be as if the source had been set aside first.
  b.copyPixels(b, {0, 0, 5, 1}, 1, 0);
  EXPECT_EQ(b.getPixel32(0, 0), original.getPixel32(0, 0));
  for (int x = 1; x < 6; ++x) EXPECT_EQ(b.getPixel32(x, 0), original.getPixel32(x - 1, 0));
}

TEST(BitmapData, HistogramCountsAClippedRectangle) {
  BitmapData b = make(4, 4, true, 0x10203040);
  b.fillRect({0, 0, 2, 2}, 0xFF000000);
  const auto h = b.histogram({1, 1, 10, 10});  // 3 × 3 inside, one pixel of the black corner
  // The first index stands for red, green, blue and alpha in that order, the second is the
  // channel's value. Only (1, 1) of the black corner lies in the rectangle, which leaves 9 - 1 = 8
  // pixels of the other colour.
  EXPECT_EQ(h[0][0x20], 8);
  EXPECT_EQ(h[1][0x30], 8);
  EXPECT_EQ(h[2][0x40], 8);
  EXPECT_EQ(h[3][0x10], 8);
  EXPECT_EQ(h[0][0], 1);
  EXPECT_EQ(h[3][0xFF], 1);
  double total = 0;
  for (double c : h[0]) total += c;
  EXPECT_EQ(total, 9);
  EXPECT_EQ(b.histogram({10, 10, 5, 5})[0][0x20], 0);
  EXPECT_EQ(b.histogram()[0][0x20], 12);
}

// Draws without smoothing map every destination pixel centre to exactly one source pixel.
TEST(BitmapData, DrawWithoutSmoothingMapsPixelsExactly) {
  constexpr int W = 5, H = 3;
  const BitmapData src = numbered(W, H);
  using Map = std::function<bool(int x, int y, int& sx, int& sy)>;
  struct Case {
    const char* name;
    Matrix m;
    Map map;  // destination pixel → source pixel, false where nothing is drawn
  };
  auto inSrc = [](int sx, int sy) { return sx >= 0 && sy >= 0 && sx < W && sy < H; };
  std::vector<Case> cases;
  cases.push_back({"identity", Matrix{}, [&](int x, int y, int& sx, int& sy) {
                     sx = x, sy = y;
                     return inSrc(sx, sy);
                   }});
  {
    Matrix m;
    m.translate(2, 1);
    cases.push_back({"translate", m, [&](int x, int y, int& sx, int& sy) {
                       sx = x - 2, sy = y - 1;
                       return inSrc(sx, sy);
                     }});
  }
  {
    Matrix m;
    m.translate(0.4, -0.3);  // a fraction of a pixel: centres still pick the same pixels
    // Centre x + 0.5 goes back to x + 0.1 and y + 0.5 to y + 0.8, both still inside pixel (x, y),
    // so no row or column is gained or lost.
    cases.push_back({"subpixel", m, [&](int x, int y, int& sx, int& sy) {
                       sx = x, sy = y;
                       return inSrc(sx, sy) && x + 0.5 >= 0.4 && y + 0.5 - (-0.3) < H;
                     }});
  }
  {
    Matrix m;
    m.scale(2, 3);
    cases.push_back({"scale", m, [&](int x, int y, int& sx, int& sy) {
                       sx = x / 2, sy = y / 3;
                       return inSrc(sx, sy);
                     }});
  }
  {
    Matrix m;
    // Mirroring sends the picture to negative x, and the shift by W brings it back. The order
    // matters: shifted first, the picture would end up between -2 * W and -W, outside the target.
    m.scale(-1, 1);
    m.translate(W, 0);
    cases.push_back({"mirror", m, [&](int x, int y, int& sx, int& sy) {
                       sx = W - 1 - x, sy = y;
                       return inSrc(sx, sy);
                     }});
  }
  {
    Matrix m;
    m.rotate(std::numbers::pi / 2);  // clockwise on screen
    m.translate(H, 0);
    cases.push_back({"rotate90", m, [&](int x, int y, int& sx, int& sy) {
                       // Source pixel (sx, sy) turns to (H - 1 - sy, sx), so the top-left one
                       // lands at (2, 0). The map solves this for the source.
                       sx = y, sy = H - 1 - x;
                       return inSrc(sx, sy);
                     }});
  }
  {
    Matrix m;
    // The sine of pi is about 1e-16 in double and not 0. Pixel centres lie half a pixel from the
    // borders, so such an error must not change which pixel is picked.
    m.rotate(std::numbers::pi);
    m.translate(W, H);
    cases.push_back({"rotate180", m, [&](int x, int y, int& sx, int& sy) {
                       sx = W - 1 - x, sy = H - 1 - y;
                       return inSrc(sx, sy);
                     }});
  }
  {
    Matrix m;
    m.rotate(-std::numbers::pi / 2);
    m.translate(1, W + 1);
    cases.push_back({"rotate270", m, [&](int x, int y, int& sx, int& sy) {
                       sx = W - 1 - (y - 1), sy = x - 1;
                       return inSrc(sx, sy);
                     }});
  }
  for (const Case& c : cases) {
    BitmapData dst = make(8, 8, false, 0x000000);
    dst.draw(src, c.m, nullptr, false);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        int sx = 0, sy = 0;
        const uint32_t want = c.map(x, y, sx, sy) ? src.getPixel32(sx, sy) : 0xFF000000u;
        ASSERT_EQ(dst.getPixel32(x, y), want) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(BitmapData, DrawOfAnOpaquePictureAtIdentityIsAnExactCopy) {
  const BitmapData src = noise(37, 23, false, 7);
  for (bool smoothing : {false, true}) {
    BitmapData dst = make(37, 23, false, 0);
    dst.draw(src, Matrix{}, nullptr, smoothing);
    EXPECT_EQ(dst.getVector(), src.getVector()) << smoothing;
  }
  // Scaling by one with smoothing, through the resampling path, is exact as well.
  Matrix m;
  m.scale(1, 1);
  m.translate(0, 0);
  const ColorTransform none;
  BitmapData dst = make(37, 23, false, 0);
  dst.draw(src, m, &none, true);
  EXPECT_EQ(dst.getVector(), src.getVector());
}

TEST(BitmapData, DrawLaysTransparentPixelsOverByAlpha) {
  BitmapData src = make(2, 1, true, 0);
  src.setPixel32(0, 0, 0x80FF0000);
  src.setPixel32(1, 0, 0x00FFFFFF);
  for (bool smoothing : {false, true}) {
    BitmapData dst = make(2, 1, false, 0x0000FF);
    dst.draw(src, Matrix{}, nullptr, smoothing);
    EXPECT_EQ(dst.getPixel32(0, 0), 0xFF80007Fu);
    EXPECT_EQ(dst.getPixel32(1, 0), 0xFF0000FFu);
  }
}

TEST(BitmapData, DrawAppliesTheColorTransformToTheSource) {
  const BitmapData src = make(2, 2, false, 0x804020);
  ColorTransform ct;
  ct.redMultiplier = 0.5;
  ct.greenOffset = 300;   // clamped
  ct.blueMultiplier = 2;  // 64
  ct.alphaMultiplier = 0.5;
  ct.alphaOffset = 0.5;  // 128: half over the black below
  BitmapData dst = make(2, 2, false, 0x000000);
  dst.draw(src, Matrix{}, &ct, false);
  const uint32_t p = dst.getPixel32(1, 1);
  // Red is 128 * 0.5 = 64, green 64 + 300 clamped to 255, blue 32 * 2 = 64 and alpha 255 * 0.5 +
  // 0.5 = 128. Laid over black at 128 / 255 this gives 32, 128 and 32. The offsets are on the 0 to
  // 255 scale.
  EXPECT_EQ(p, 0xFF000000u | (32u << 16) | (128u << 8) | 32u) << std::hex << p;
}

// Shifted by whole pixels through a colour transform (the backgrounds under every render), into
// windows of a larger picture: each pixel takes the transformed source pixel straight across, and
// pixels the source does not reach keep what they had.
TEST(BitmapData, AWholePixelShiftWithAColourTransformTakesEachPixelAcross) {
  constexpr int W = 5, H = 3;
  const BitmapData src = numbered(W, H);
  ColorTransform ct;
  ct.redMultiplier = 0.5;
  ct.blueOffset = 100;
  struct Case {
    int tx, ty, originX, originY;
  };
  // The shift by 6 moves the picture wholly past the window, so nothing may change. In the last
  // case sx = x - 3 and sy = y + 2, which leaves only pixel (3, 0), taken from source (0, 2).
  for (const Case c : {Case{0, 0, 0, 0}, Case{2, 1, 0, 0}, Case{-3, -1, 0, 0}, Case{6, 0, 0, 0},
                       Case{0, 0, 1, 2}, Case{1, -1, -2, 1}}) {
    Matrix m;
    m.translate(c.tx, c.ty);
    BitmapData dst = make(4, 3, false, 0x123456);
    dst.drawWindow(src, m, &ct, c.originX, c.originY);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        const int sx = x + c.originX - c.tx;
        const int sy = y + c.originY - c.ty;
        uint32_t want = 0xFF123456U;
        if (sx >= 0 && sy >= 0 && sx < W && sy < H) {
          const uint32_t p = src.getPixel32(sx, sy);
          // A half rounds up; the reds here are multiples of 40, so 40 gives 41 / 2 = 20. Blue is
          // 7 + 100 = 107 and cannot spill into green.
          const uint32_t red = (((p >> 16) & 0xFF) + 1) / 2;
          want = 0xFF000000U | red << 16 | (p & 0xFF00) | ((p & 0xFF) + 100);
        }
        EXPECT_EQ(dst.getPixel32(x, y), want)
            << "shift " << c.tx << "," << c.ty << " window at " << c.originX << "," << c.originY
            << ", pixel " << x << "," << y;
      }
    }
  }
}

TEST(BitmapData, SmoothEnlargementInterpolates) {
  BitmapData src = make(2, 1, false, 0);
  src.setPixel32(1, 0, 0xFFFFFFFF);
  BitmapData dst = make(8, 1, false, 0);
  Matrix m;
  m.scale(4, 1);
  // Target centre 0.5 maps to 0.125, left of the first source centre at 0.5, and 7.5 maps to
  // 1.875, right of the last at 1.5. Out there the outer pixels are used unchanged, not blended
  // with the black below.
  dst.draw(src, m, nullptr, true);
  // Flat beyond the outer pixel centres, rising between them.
  EXPECT_EQ(dst.getPixel32(0, 0), 0xFF000000u);
  EXPECT_EQ(dst.getPixel32(7, 0), 0xFFFFFFFFu);
  for (int x = 1; x < 8; ++x)
    EXPECT_GE(dst.getPixel32(x, 0) & 0xFF, dst.getPixel32(x - 1, 0) & 0xFF);
  // Centre 3.5 maps to source 0.875: 3/8 of the way from the first pixel centre to the second.
  EXPECT_NEAR(static_cast<int>(dst.getPixel32(3, 0) & 0xFF), 96, 1);
}

// A reduction must average: pixel-fine patterns come out as their mean, not as a moiré (nearest
// or plain bilinear sampling would pick whole black or white pixels).
TEST(BitmapData, LargeSmoothReductionsDoNotAlias) {
  struct Pattern {
    const char* name;
    std::function<bool(int x, int y)> white;
  };
  const Pattern patterns[] = {
      {"checkerboard", [](int x, int y) { return (x + y) % 2 == 0; }},
      {"columns", [](int x, int) { return x % 2 == 0; }},
      {"rows", [](int, int y) { return y % 2 == 0; }},
  };
  for (const Pattern& p : patterns) {
    BitmapData src = make(1000, 750, false, 0);
    for (int y = 0; y < 750; ++y) {
      for (int x = 0; x < 1000; ++x) {
        if (p.white(x, y)) src.setPixel32(x, y, 0xFFFFFFFF);
      }
    }
    struct Draw {
      const char* name;
      double scale, angle;
    };
    for (const Draw& d : {Draw{"scale", 0.256, 0}, Draw{"rotated", 0.256, 0.5}}) {
      BitmapData dst = make(300, 300, false, 0);
      Matrix m;
      m.scale(d.scale, d.scale);
      m.rotate(d.angle);
      m.translate(40, 20);
      dst.draw(src, m, nullptr, true);
      Matrix inv = m;
      ASSERT_TRUE(inv.invert());
      int lo = 255, hi = 0, counted = 0;
      for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
          // Only pixels well inside the drawn picture; its edges blend with the black.
          const Point q = inv.transformPoint({x + 0.5, y + 0.5});
          if (q.x < 10 || q.y < 10 || q.x > 990 || q.y > 740) continue;
          const int v = static_cast<int>(dst.getPixel32(x, y) & 0xFF);
          lo = std::min(lo, v), hi = std::max(hi, v), ++counted;
        }
      }
      // lo and hi start the wrong way round, at 255 and 0, so with no pixel counted both checks
      // below would pass.
      ASSERT_GT(counted, 1000);
      // Half the source is white, so the mean is 127.5; the limits allow about 16 to either side.
      EXPECT_GE(lo, 112) << p.name << " " << d.name;
      EXPECT_LE(hi, 143) << p.name << " " << d.name;
    }
  }
}

TEST(BitmapData, SmoothReductionKeepsUniformAreasExact) {
  const BitmapData src = make(997, 631, false, 0x336699);
  // The weights of an average have to add up to one after rounding too, or a plain colour would
  // drift by a step. The factors run from a slight reduction to about 77 source pixels for each
  // target pixel along an axis.
  for (double s : {0.9, 0.5, 0.256, 0.1, 0.013}) {
    BitmapData dst = make(256, 256, false, 0);
    Matrix m;
    m.scale(s, s);
    dst.draw(src, m, nullptr, true);
    // Only target pixels that are covered in full are checked. At 0.013 the drawn width is 12.96,
    // so w is 12 and the partly covered column 12 is left out.
    const int w = static_cast<int>(std::floor(997 * s - 0.5)),
              h = static_cast<int>(std::floor(631 * s - 0.5));
    for (int y = 0; y < std::min(h, 256); ++y) {
      for (int x = 0; x < std::min(w, 256); ++x) ASSERT_EQ(dst.getPixel32(x, y), 0xFF336699u) << s;
    }
  }
}

TEST(BitmapData, SmoothReductionOfTransparentPicturesIgnoresHiddenColour) {
  // Transparent red pixels between opaque green ones must not tint the result.
  BitmapData src = make(64, 64, true, 0x00FF0000);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; x += 2) src.setPixel32(x, y, 0xFF00FF00);
  }
  for (double angle : {0.0, 0.3}) {
    BitmapData dst = make(8, 8, true, 0);
    Matrix m;
    m.scale(0.125, 0.125);
    m.rotate(angle);
    dst.draw(src, m, nullptr, true);
    // Half the columns have alpha 0, so alpha averages to about 128. Colour has to be weighted by
    // alpha: a plain average would bring both red and green to about 128.
    const uint32_t p = dst.getPixel32(2, 2);
    EXPECT_EQ((p >> 16) & 0xFF, 0u) << angle;
    EXPECT_EQ((p >> 8) & 0xFF, 255u) << angle;
    EXPECT_NEAR(static_cast<int>(p >> 24), 128, 2) << angle;
  }
}

// The separable path (mirrored axes) and the general path (quarter turns) must agree with the
// plain geometry of the same draw.
TEST(BitmapData, SmoothDrawsAgreeAcrossMirrorsAndQuarterTurns) {
  const BitmapData src = noise(64, 48, false, 9);
  auto drawn = [&](const Matrix& m) {
    BitmapData dst = make(64, 64, false, 0);
    dst.draw(src, m, nullptr, true);
    return dst;
  };
  Matrix half;
  half.scale(0.25, 0.3);
  const BitmapData plain = drawn(half);
  Matrix mirrored;
  mirrored.scale(-0.25, 0.3);
  // 64 columns at 0.25 give 16, so this shift puts the mirrored picture on the same columns as the
  // plain one. Of the 48 * 0.3 = 14.4 rows only the 14 full ones are compared.
  mirrored.translate(16, 0);
  const BitmapData flipped = drawn(mirrored);
  const int w = 16;
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(flipped.getPixel32(w - 1 - x, y), plain.getPixel32(x, y)) << x << "," << y;
    }
  }
  // A quarter turn at scale 1 samples exact pixel centres: a smooth draw is exact.
  Matrix turn;
  turn.rotate(std::numbers::pi / 2);
  turn.translate(48, 0);
  const BitmapData smooth = drawn(turn);
  BitmapData sharp = make(64, 64, false, 0);
  sharp.draw(src, turn, nullptr, false);
  EXPECT_EQ(smooth.getVector(), sharp.getVector());
}

TEST(BitmapData, DrawIgnoresSingularMatricesAndDrawsOntoItself) {
  BitmapData b = numbered(4, 4);
  const std::vector<uint32_t> before = b.getVector();
  Matrix flat;
  // A scale of 0 flattens the picture to a line and has no inverse, so target pixels cannot be
  // traced back to the source; the draw must then change nothing.
  flat.scale(0, 1);
  b.draw(b, flat, nullptr, true);
  EXPECT_EQ(b.getVector(), before);
  Matrix shift;
  shift.translate(1, 0);
  b.draw(b, shift, nullptr, false);
  // Column x must hold what column x - 1 held before the draw, although b is both source and
  // target. Reading pixels already written would repeat column 0 instead.
  for (int x = 1; x < 4; ++x) EXPECT_EQ(b.getPixel32(x, 2), before[2 * 4 + x - 1]);
}

}  // namespace
}  // namespace vexelon
