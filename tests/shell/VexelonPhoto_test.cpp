/*
 * Checks how the shell turns a stored photo upright, pixel by pixel and without launching an app.
 * Pictures with a distinct value in each pixel are formatted under every EXIF code and some
 * invalid ones, and each result is compared with a separate mapping from upright back to stored
 * positions. Quarter turns written out by hand back up that mapping, so a mistake in its formulas
 * cannot hide. The remaining tests cover what transparent pixels become and which sizes are
 * refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/Vexelon.h"
#include "support/ConsoleOn.h"

namespace vexelon {
namespace {

// Every pixel distinct, so that any wrong mapping shows.
BitmapData labelled(int w, int h) {
  // The column sits above the low 12 bits and the row within them, so values stay distinct while
  // both sides are at most 4096: pixel (5, 2) becomes 0x5002.
  auto bmp = BitmapData::create(w, h, false);
  EXPECT_TRUE(bmp.ok());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) bmp->setPixel(x, y, static_cast<uint32_t>(x << 12 | y));
  }
  return std::move(bmp).value();
}

// A position in the stored picture.
struct Source {
  int x, y;
};

// Where upright pixel (X, Y) comes from in a stored w × h picture, as the EXIF codes define it.
Source sourceOf(int orientation, int X, int Y, int w, int h) {
  // Codes 5 to 8 swap the axes, so there the upright Y picks the stored column. For a stored 5 × 3
  // picture and code 6, upright (0, 0) comes from stored (0, 2), the bottom left corner, and
  // upright (2, 0) from stored (0, 0). Values outside 2 to 8 leave the picture as it is.
  switch (orientation) {
    case 2:
      return {w - 1 - X, Y};
    case 3:
      return {w - 1 - X, h - 1 - Y};
    case 4:
      return {X, h - 1 - Y};
    case 5:
      return {Y, X};
    case 6:
      return {Y, h - 1 - X};
    case 7:
      return {w - 1 - Y, h - 1 - X};
    case 8:
      return {w - 1 - Y, X};
    default:
      return {X, Y};
  }
}

void expectUpright(int orientation, int w, int h) {
  SCOPED_TRACE("orientation " + std::to_string(orientation) + ", " + std::to_string(w) + " x " +
               std::to_string(h));
  const BitmapData stored = labelled(w, h);
  auto upright = Vexelon::getFormattedOriginalBmd(stored, w, h, orientation);
  ASSERT_TRUE(upright.ok()) << upright.error().message;
  const bool swapped = orientation >= 5 && orientation <= 8;
  // Fatal on purpose: with a wrong size the loop below would look up stored positions outside the
  // picture.
  ASSERT_EQ(upright->width(), swapped ? h : w);
  ASSERT_EQ(upright->height(), swapped ? w : h);
  EXPECT_FALSE(upright->transparent());
  int wrong = 0;
  for (int Y = 0; Y < upright->height(); ++Y) {
    for (int X = 0; X < upright->width(); ++X) {
      const Source s = sourceOf(orientation, X, Y, w, h);
      // The count goes up only on a mismatch and the text is added for the first three, so a
      // wholly wrong turn does not flood the log while the total is still reported.
      if (upright->getPixel32(X, Y) != stored.getPixel32(s.x, s.y) && ++wrong <= 3) {
        ADD_FAILURE() << "pixel (" << X << ", " << Y << ") is not stored pixel (" << s.x << ", "
                      << s.y << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(VexelonFormat, TurnsEveryOrientationUprightPixelForPixel) {
  // Odd, unequal sides catch swapped or off-by-one axes; the long one catches rounding far
  // from the origin.
  for (const int orientation : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 255}) {
    expectUpright(orientation, 5, 3);
    expectUpright(orientation, 1021, 3);
  }
}

// The expected rows are written out from the drawing below and do not use sourceOf, so the two
// tests check each other.
TEST(VexelonFormat, HandCheckedQuarterTurns) {
  // a b c      6 (clockwise):  d a     8 (counter-clockwise):  c f
  // d e f                      e b                             b e
  //                            f c                             a d
  auto stored = BitmapData::create(3, 2, false);
  ASSERT_TRUE(stored.ok());
  const uint32_t a = 0xA, b = 0xB, c = 0xC, d = 0xD, e = 0xE, f = 0xF;
  const uint32_t grid[2][3] = {{a, b, c}, {d, e, f}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) stored->setPixel(x, y, grid[y][x]);
  }
  const struct {
    int orientation;
    // Three rows of two, the shape of the turned picture, indexed as row and then column like the
    // grid.
    uint32_t rows[3][2];
  } cases[] = {{6, {{d, a}, {e, b}, {f, c}}}, {8, {{c, f}, {b, e}, {a, d}}}};
  for (const auto& tc : cases) {
    auto upright = Vexelon::getFormattedOriginalBmd(*stored, 3, 2, tc.orientation);
    ASSERT_TRUE(upright.ok());
    ASSERT_EQ(upright->width(), 2);
    ASSERT_EQ(upright->height(), 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 2; ++x) {
        // Read without alpha, because the letters are plain colour values with no alpha bits.
        EXPECT_EQ(upright->getPixel(x, y), tc.rows[y][x])
            << "orientation " << tc.orientation << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(VexelonFormat, TransparentPhotoLiesOnOpaqueWhite) {
  auto stored = BitmapData::create(4, 2, true, 0x00000000);
  ASSERT_TRUE(stored.ok());
  // The only opaque pixel; the other seven stay fully transparent and must come out white.
  stored->setPixel32(0, 0, 0xFF102030);
  for (const int orientation : {1, 6}) {
    auto upright = Vexelon::getFormattedOriginalBmd(*stored, 4, 2, orientation);
    ASSERT_TRUE(upright.ok());
    EXPECT_FALSE(upright->transparent());
    const int ox = orientation == 6 ? 1 : 0;  // stored (0, 0) lands at (h − 1, 0)
    EXPECT_EQ(upright->getPixel32(ox, 0), 0xFF102030u);
    // Row 1 of the other column. Under both codes it comes from stored (1, 1), which is
    // transparent.
    EXPECT_EQ(upright->getPixel32(ox == 0 ? 1 : 0, 1), 0xFFFFFFFFu);
  }
}

TEST(VexelonFormat, SizeUnderOneIsLoggedAndGivesNoPicture) {
  const BitmapData stored = labelled(2, 2);
  const struct {
    int w, h;
    const char* line;
  } cases[] = {{0, 0, "invalid bmd w:0, h:0\n"},
               {0, 2, "invalid bmd w:0, h:2\n"},
               {2, 0, "invalid bmd w:2, h:0\n"},
               {-3, 2, "invalid bmd w:-3, h:2\n"}};
  // Stays in force for the whole loop, so the console line can be captured in each case.
  const ::vexelon::testing::ConsoleOn on;
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // The stored picture is a valid 2 × 2, so only the size passed beside it can be the reason for
    // the refusal. One side under 1 is enough, and a negative one is refused like zero.
    auto upright = Vexelon::getFormattedOriginalBmd(stored, c.w, c.h, 6);
    // Compared as a whole, so an extra line on the error stream fails as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_FALSE(upright.ok());
  }
}

}  // namespace
}  // namespace vexelon
