/*
 * Checks the breakdown of a matrix into a rectangle, flips and an angle by putting it back
 * together. The helper placed builds a matrix, TexturePlacement::of takes it apart, and
 * throughPlacement maps picture points by the result, which must land where the matrix itself
 * sends them. Matrices that no such placement can express must come back flagged as slanted or not
 * visible.
 */
#include "platform/sdl/TexturePlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/display/MatrixOps.h"

namespace vexelon {
namespace {

// Scaling comes before turning, so it acts along the picture's own axes and even unequal scales
// leave the corners square.
Matrix placed(double sx, double sy, double degrees, double tx, double ty) {
  Matrix m;
  m.scale(sx, sy);
  m.rotate(degrees * std::numbers::pi / 180);
  m.translate(tx, ty);
  return m;
}

// Where a renderer puts a picture point: scaled into the rectangle, flipped inside it, turned
// about its corner.
Point throughPlacement(const TexturePlacement& p, Point q, int w, int h) {
  double lx = q.x / w * p.width;
  double ly = q.y / h * p.height;
  if (p.flipHorizontal) lx = p.width - lx;
  if (p.flipVertical) ly = p.height - ly;
  const double a = p.angle * std::numbers::pi / 180;
  return {p.x + lx * std::cos(a) - ly * std::sin(a), p.y + lx * std::sin(a) + ly * std::cos(a)};
}

TEST(WindowTexturePlacement, ReproducesEveryUnslantedMatrix) {
  constexpr int W = 40, H = 30;
  const Matrix cases[] = {
      placed(1, 1, 0, 12, 7),      placed(2.5, 0.5, 0, -3, 4), placed(1, 1, 90, 50, 0),
      placed(1, 1, -90, 0, 50),    placed(1, 1, 180, 40, 30),  placed(0.7, 1.3, 33, 5, 9),
      placed(-1, 1, 0, 40, 0),     placed(1, -1, 0, 0, 30),    placed(-2, 1, 30, 10, 10),
      placed(1, -0.5, -120, 8, 3), placed(-1, -1, 0, 40, 30),  placed(1, -1, 30, 20, 5),
  };
  for (const Matrix& m : cases) {
    const TexturePlacement p = TexturePlacement::of(m, W, H);
    ASSERT_TRUE(p.visible);
    ASSERT_FALSE(p.slanted);
    EXPECT_GT(p.width, 0);
    EXPECT_GT(p.height, 0);
    for (Point q : {Point{0, 0}, Point{W, 0}, Point{0, H}, Point{W, H}, Point{13, 21}}) {
      const Point want = m.transformPoint(q);
      const Point got = throughPlacement(p, q, W, H);
      EXPECT_NEAR(got.x, want.x, 1e-9) << m.a << " " << m.b << " " << m.c << " " << m.d;
      EXPECT_NEAR(got.y, want.y, 1e-9) << m.a << " " << m.b << " " << m.c << " " << m.d;
    }
  }
  // Quarter turns come out exact, and mirroring takes the smaller turn.
  EXPECT_EQ(TexturePlacement::of(placed(1, 1, 90, 0, 0), W, H).angle, 90);
  // The same matrix could be read as a half turn with a vertical flip; the expected answer is the
  // one with angle 0.
  const TexturePlacement mirrored = TexturePlacement::of(placed(-1, 1, 0, 40, 0), W, H);
  EXPECT_EQ(mirrored.angle, 0);
  EXPECT_TRUE(mirrored.flipHorizontal);
}

TEST(WindowTexturePlacement, SlantedAndDegenerateMatricesAreFlagged) {
  // A turned picture in a parent stretched along one axis is slanted.
  const Matrix slanted = concat(placed(1, 1, 45, 0, 0), placed(2, 1, 0, 0, 0));
  EXPECT_TRUE(TexturePlacement::of(slanted, 8, 8).slanted);
  EXPECT_TRUE(TexturePlacement::of(slanted, 8, 8).visible);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In turn: a picture with no width, a position that is not a number, and a matrix whose
  // determinant is 1 · 4 − 2 · 2 = 0, which flattens the picture to a line.
  for (const Matrix& m :
       {placed(0, 1, 0, 0, 0), placed(1, 1, 0, nan, 0), Matrix{1, 2, 2, 4, 0, 0}}) {
    EXPECT_FALSE(TexturePlacement::of(m, 8, 8).visible);
  }
}

}  // namespace
}  // namespace vexelon
