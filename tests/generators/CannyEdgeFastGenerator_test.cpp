#include "generators/CannyEdgeFastGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/GrayPicture.h"

namespace vexelon {
namespace {

using testing::grayPicture;

constexpr uint32_t MARKED = 0xFFFFFFFF;

std::vector<uint32_t> detect(const BitmapData& src) {
  std::vector<uint32_t> dst(7, 0xABABABAB);  // the wrong size and full of junk on purpose
  CannyEdgeFastGenerator().apply(src, dst);
  EXPECT_EQ(dst.size(), static_cast<size_t>(src.width()) * src.height());
  return dst;
}

bool processed(int w, int h, int i) {
  return i > w + 4 && i < (w - 1) * (h - 1);
}

// The angle approximation written out in its own grouping, to hold the detector's integer
// shortcut against.
int formulaClass(int gx, int gy) {
  const double p = 0.7853981633974483, k1 = 4.319689898685965, k2 = 5.890486225480862;
  const double x = gx, y = gy;
  double v;
  if (gy >= 0 && gx >= 0) {
    v = (k1 - (p * (x - y)) / (x + y)) / p;
  } else if (gy >= 0) {
    v = (k2 - (p * (x + y)) / (y - x)) / p;
  } else if (gx >= 0) {
    v = (-k1 + (p * (x + y)) / (x - y)) / p;
  } else {
    volatile double scaled = p * ((x - y) / (-y - x));
    v = (-k2 + scaled) / p;
  }
  return (std::isnan(v) ? 0 : static_cast<int32_t>(v)) & 3;
}

TEST(CannyEdgeFastGenerator, DirectionClasses) {
  struct Case {
    int gx, gy, expected;
  } const cases[] = {
      {3, 1, 0},    {1, 3, 2},    {-5, -5, 1},   {5, -5, 3}, {0, 0, 0},
      {-33, 11, 3},  // on |gx| = 3·|gy| the formula's rounding gives the diagonal class
      {11, 33, 1},  {1020, 0, 0}, {-1020, 0, 0}, {0, 7, 2},  {0, -7, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CannyEdgeFastGenerator::directionClass(c.gx, c.gy), c.expected)
        << "(" << c.gx << ", " << c.gy << ")";
  }
}

TEST(CannyEdgeFastGenerator, DirectionClassEqualsTheFormulaForEverySobelGradient) {
  // Sobel components of 8-bit pictures lie within ±1020.
  int mismatches = 0;
  for (int gx = -1020; gx <= 1020; ++gx) {
    for (int gy = -1020; gy <= 1020; ++gy) {
      if (CannyEdgeFastGenerator::directionClass(gx, gy) != formulaClass(gx, gy) &&
          ++mismatches <= 5) {
        ADD_FAILURE() << "(" << gx << ", " << gy << ")";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CannyEdgeFastGenerator, UniformPictureGivesZeros) {
  for (const uint32_t p : detect(grayPicture(20, 15, [](int, int) { return 77; }))) {
    ASSERT_EQ(p, 0U);
  }
}

TEST(CannyEdgeFastGenerator, StepIsTracedTwoPixelsWideAndRowEndsSeeTheNextRow) {
  // 0 left of column 8, 255 from there. Both sides of the step have strength 510 and tie, so
  // both survive. Column 15 reads its right neighbours from the next row's black start, and
  // column 0 its left ones from the previous row's white end: they form a step too.
  constexpr int W = 16, H = 10;
  const std::vector<uint32_t> dst =
      detect(grayPicture(W, H, [](int x, int) { return x < 8 ? 0 : 255; }));
  for (int i = 0; i < W * H; ++i) {
    const int x = i % W;
    const bool edge = x == 0 || x == 7 || x == 8 || x == 15;
    ASSERT_EQ(dst[i], processed(W, H, i) && edge ? MARKED : 0U) << "x " << x << " y " << i / W;
  }
}

TEST(CannyEdgeFastGenerator, StrengthIsTheFlooredLengthHalved) {
  // On a ramp a·x + b·y every inner pixel has (gx, gy) = (8a, 8b); equal neighbours tie, and
  // strengths up to 15 are never traced, so they stay in the buffer.
  struct Case {
    int a, b;
    uint32_t strength;
  } const cases[] = {
      {1, 1, 5},   // √128 = 11.3
      {2, 1, 8},   // √320 = 17.9: floored to 17, not rounded to 18
      {3, 0, 12},  // 24
      {0, 2, 8},   // 16, compared above and below
  };
  constexpr int W = 16, H = 12;
  for (const Case& c : cases) {
    const std::vector<uint32_t> dst =
        detect(grayPicture(W, H, [&](int x, int y) { return c.a * x + c.b * y; }));
    for (int y = 2; y < H - 2; ++y) {
      for (int x = 1; x < W - 1; ++x) {
        ASSERT_EQ(dst[y * W + x], c.strength) << c.a << "x+" << c.b << "y at " << x << "," << y;
      }
    }
  }
}

TEST(CannyEdgeFastGenerator, SuppressedStrongPixelKeepsItsStrength) {
  // Levels 0 | 250 | 255: the pixel left of 250 has strength 2·250 = 500 but its right
  // neighbour 510, so it is suppressed and never traced; its low byte 244 still reads as strong.
  constexpr int W = 16, H = 8;
  const std::vector<uint32_t> dst = detect(grayPicture(W, H, [](int x, int) {
    return x < 7 ? 0 : x == 7 ? 250 : 255;
  }));
  for (int y = 2; y < H - 2; ++y) {
    EXPECT_EQ(dst[y * W + 6], 500U);
    EXPECT_EQ(dst[y * W + 6] & 0xFF, 244U);
    EXPECT_EQ(dst[y * W + 7], MARKED);
    EXPECT_EQ(dst[y * W + 8], 10U);
  }
}

TEST(CannyEdgeFastGenerator, WeakRunIsMarkedOnlyWhenItTouchesAStrongPixel) {
  // A vertical step of s levels down column 12 gives a run of strength 2·s. With `touching`
  // the step is 40 (strength 80) in the top rows, and the run below is reached from there.
  struct Case {
    int step;
    bool touching, marked;
  } const cases[] = {
      {8, false, false},   // 16: weak, alone
      {8, true, true},     // 16: weak, reached from the strong part
      {7, true, false},    // 14: not even weak
      {15, false, false},  // 30: still weak
      {16, false, true},   // 32: strong on its own
  };
  constexpr int W = 24, H = 24;
  for (const Case& c : cases) {
    const auto dst = detect(grayPicture(W, H, [&](int x, int y) {
      return x < 12 ? 0 : c.touching && y < 4 ? 40 : c.step;
    }));
    for (int y = 8; y < H - 2; ++y) {
      for (const int x : {11, 12}) {
        ASSERT_EQ(dst[y * W + x], c.marked ? MARKED : 2U * c.step)
            << "step " << c.step << (c.touching ? " touching" : "") << " at " << x << "," << y;
      }
    }
  }
}

TEST(CannyEdgeFastGenerator, DiagonalStepIsSuppressedAcrossItsDiagonal) {
  // A step of v levels along a diagonal: the pixel on each side of it has gx = gy = 3v, its
  // outer neighbour gx = gy = v. Only a comparison across the diagonal suppresses the outer ones.
  struct Case {
    int step;
    uint32_t inner, outer;
  } const cases[] = {
      {255, MARKED, 180},  // ⌊√2·765⌋ = 1081, ⌊√2·255⌋ = 360
      {15, MARKED, 10},    // 63 → 31: just strong
      {14, 29, 9},         // 59 → 29: not
  };
  constexpr int W = 24, H = 24;
  for (const Case& c : cases) {
    for (const int sign : {1, -1}) {  // class 1 (x + y) and class 3 (x − y)
      auto s = [&](int x, int y) { return x + sign * y - (sign > 0 ? 24 : 0); };
      const auto dst =
          detect(grayPicture(W, H, [&](int x, int y) { return s(x, y) < 0 ? 0 : c.step; }));
      for (int y = 2; y < H - 2; ++y) {
        for (int x = 1; x < W - 1; ++x) {
          const int d = s(x, y);
          const uint32_t expected = d == -1 || d == 0 ? c.inner : d == -2 || d == 1 ? c.outer : 0;
          ASSERT_EQ(dst[y * W + x], expected)
              << "step " << c.step << " sign " << sign << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(CannyEdgeFastGenerator, WeakEdgeIsFollowedThroughEachOfTheEightNeighbours) {
  // Levels 0 | a | 2a across a line make it one pixel wide: strength 4a on a row or column,
  // ⌊√2·6a⌋ >> 1 on a diagonal, against 2a or ⌊√2·4a⌋ >> 1 beside it. Along the line a fades
  // from 20 (strong) at one end to 4 (weak, 16) and then 2 (neither), so the weak middle is
  // reached only from the strong end, through one neighbour direction at each step.
  constexpr int W = 40, H = 40;
  struct Case {
    const char* name;
    int (*across)(int x, int y);  // signed distance across the line
    int (*along)(int x, int y);   // distance from the strong end
  } const cases[] = {
      {"down", [](int x, int) { return x - 20; }, [](int, int y) { return y; }},
      {"up", [](int x, int) { return x - 20; }, [](int, int y) { return H - 1 - y; }},
      {"right", [](int, int y) { return y - 20; }, [](int x, int) { return x; }},
      {"left", [](int, int y) { return y - 20; }, [](int x, int) { return W - 1 - x; }},
      {"down-left", [](int x, int y) { return x + y - 40; }, [](int, int y) { return y; }},
      {"up-right", [](int x, int y) { return x + y - 40; }, [](int, int y) { return H - 1 - y; }},
      {"down-right", [](int x, int y) { return x - y; }, [](int, int y) { return y; }},
      {"up-left", [](int x, int y) { return x - y; }, [](int, int y) { return H - 1 - y; }},
  };
  auto level = [](int t) { return t >= 34 ? 2 : std::clamp(24 - t, 4, 20); };
  for (const Case& c : cases) {
    const auto dst = detect(grayPicture(W, H, [&](int x, int y) {
      const int d = c.across(x, y), a = level(c.along(x, y));
      return d < 0 ? 0 : d == 0 ? a : 2 * a;
    }));
    int weak = 0;
    for (int y = 2; y < H - 2; ++y) {
      for (int x = 1; x < W - 1; ++x) {
        const int t = c.along(x, y);
        if (c.across(x, y) != 0 || level(t - 1) != 4 || level(t + 1) != 4) continue;
        ++weak;
        ASSERT_EQ(dst[y * W + x], MARKED) << c.name << " at " << x << "," << y;
      }
    }
    EXPECT_GE(weak, 10) << c.name;
  }
}

TEST(CannyEdgeFastGenerator, NothingOutsideTheProcessedRangeIsWritten) {
  // The range ends at (w − 1)·(h − 1): the last row and, the taller the picture, more of the
  // row above stay 0. Tiny pictures have no range at all.
  struct Case {
    int w, h;
  } const cases[] = {{16, 8}, {9, 20}, {40, 3}, {7, 3}, {1, 1}, {3, 3}, {8, 2}, {2, 8}, {1, 30}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> dst = detect(testing::noisePicture(c.w, c.h, 7));
    bool any = false;
    for (int i = 0; i < c.w * c.h; ++i) {
      if (!processed(c.w, c.h, i)) {
        ASSERT_EQ(dst[i], 0U) << c.w << "x" << c.h << " index " << i;
      } else {
        any = any || dst[i] != 0;
      }
    }
    const bool hasRange = (c.w - 1) * (c.h - 1) > c.w + 5;
    EXPECT_EQ(any, hasRange) << c.w << "x" << c.h;
  }
}

TEST(CannyEdgeFastGenerator, ReusedScratchDoesNotLeakBetweenCalls) {
  std::vector<uint32_t> dst;
  CannyEdgeFastGenerator canny;
  canny.apply(testing::noisePicture(64, 48, 3), dst);
  canny.apply(grayPicture(32, 20, [](int, int) { return 90; }), dst);
  ASSERT_EQ(dst.size(), 640U);
  for (const uint32_t p : dst) ASSERT_EQ(p, 0U);
}

}  // namespace
}  // namespace vexelon
