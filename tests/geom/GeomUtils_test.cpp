/*
 * Checks the plane geometry helpers against values worked out by hand: line crossings,
 * projections, angles, distances, rounding, interpolation and vectors. Intersections and
 * projections come in two forms, one that writes to an out parameter and one that returns the
 * point, and the crossing cases run through both. Where a result should be a copied coordinate the
 * comparison is exact; where it comes from a division or a root a tolerance is allowed.
 */
#include "geom/GeomUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vexelon {
namespace {

TEST(GeomUtils, LineIntersectionCases) {
  struct Case {
    const char* what;
    Point a, b, e, f;
    // A set flag demands that the crossing lie within that segment; a cleared one lets the line
    // run on beyond its end points.
    bool abSeg, efSeg;
    bool meets;
    Point at;
  };
  const Case cases[] = {
      {"parallel", {0, 0}, {4, 2}, {0, 1}, {4, 3}, false, false, false, {}},
      {"identical lines", {0, 0}, {1, 1}, {2, 2}, {3, 3}, false, false, false, {}},
      {"crossing diagonals", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, true, true, {2, 2}},
      {"axis-parallel, exact",
       {0.1, -5},
       {0.1, 7},
       {-2, 0.3},
       {9, 0.3},
       false,
       false,
       true,
       {0.1, 0.3}},
      {"axis-parallel, second pair",
       {-2, 0.7},
       {9, 0.7},
       {0.3, -5},
       {0.3, 7},
       true,
       true,
       true,
       {0.3, 0.7}},
      {"vertical line snaps x",
       {0.1, 0},
       {0.1, 1},
       {0, 0.3},
       {1, 0.7},
       false,
       false,
       true,
       {0.1, 0.34}},
      // Segments (0,0)-(1,1) and (3,0)-(2,1) meet at (1.5, 1.5), beyond both.
      {"extensions only, both flags", {0, 0}, {1, 1}, {3, 0}, {2, 1}, true, true, false, {}},
      {"extensions only, first flag", {0, 0}, {1, 1}, {3, 0}, {2, 1}, true, false, false, {}},
      {"extensions only, no flags", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false, false, true, {1.5, 1.5}},
      {"end point counts", {0, 0}, {2, 0}, {2, -1}, {2, 1}, true, true, true, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts far from each expected point, so a call that reported a crossing without writing it
    // would fail the comparison.
    Point out{-99, -99};
    const bool met = GeomUtils::lineIntersectLine_B(c.a, c.b, c.e, c.f, c.abSeg, c.efSeg, out);
    ASSERT_EQ(met, c.meets);
    // The returning form has to agree with the other one on whether there is a crossing and,
    // below, on the exact same coordinates.
    const auto made = GeomUtils::lineIntersectLine(c.a, c.b, c.e, c.f, c.abSeg, c.efSeg);
    ASSERT_EQ(made.has_value(), c.meets);
    if (!c.meets) continue;
    EXPECT_NEAR(out.x, c.at.x, 1e-12);
    EXPECT_NEAR(out.y, c.at.y, 1e-12);
    EXPECT_EQ(made->x, out.x);
    EXPECT_EQ(made->y, out.y);
  }
  // Axis-parallel lines give their coordinates bit for bit.
  Point out;
  ASSERT_TRUE(
      GeomUtils::lineIntersectLine_B({0.1, -5}, {0.1, 7}, {-2, 0.3}, {9, 0.3}, true, true, out));
  // Exact on purpose: 0.1 and 0.3 have to be taken from the input, since computing them through a
  // slope could change the last bit.
  EXPECT_EQ(out.x, 0.1);
  EXPECT_EQ(out.y, 0.3);
}

// Each line is given in both directions, because the foot must not depend on which end point comes
// first.
TEST(GeomUtils, ProjectionOnHorizontalAndVerticalLinesIsExact) {
  Point out;
  GeomUtils::project_B({3.7, -9.1}, {-2, 5.3}, {11, 5.3}, out);
  EXPECT_EQ(out.x, 3.7);
  EXPECT_EQ(out.y, 5.3);
  GeomUtils::project_B({3.7, -9.1}, {11, 5.3}, {-2, 5.3}, out);
  EXPECT_EQ(out.x, 3.7);
  EXPECT_EQ(out.y, 5.3);
  // A vertical line has no slope, but it has a foot.
  GeomUtils::project_B({-3.3, 7.7}, {4.2, -1}, {4.2, 10}, out);
  EXPECT_EQ(out.x, 4.2);
  EXPECT_EQ(out.y, 7.7);
  GeomUtils::project_B({-3.3, 7.7}, {4.2, 10}, {4.2, -1}, out);
  EXPECT_EQ(out.x, 4.2);
  EXPECT_EQ(out.y, 7.7);
  // Two equal points define no direction. The result is that of a vertical line through them: x
  // from the line, y from the projected point.
  const Point p = GeomUtils::project({9, 1}, {2, 2}, {2, 2});
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 1);
}

TEST(GeomUtils, ProjectionFootIsOnTheLineAndPerpendicular) {
  // The last line is almost vertical, with a slope of 49 / 0.001 = 49000, which tests the
  // precision of the general case.
  const Point lines[][2] = {{{0, 0}, {4, 4}}, {{-3, 2}, {5, -7}}, {{1, 1}, {1.001, 50}}};
  const Point p{6, -2};
  for (const auto& l : lines) {
    const Point f = GeomUtils::project(p, l[0], l[1]);
    const double dx = l[1].x - l[0].x;
    const double dy = l[1].y - l[0].y;
    // The dot product of the line's direction and the way from foot to point is zero when they are
    // perpendicular. The determinant below is zero when the foot lies on the line.
    EXPECT_NEAR((p.x - f.x) * dx + (p.y - f.y) * dy, 0, 1e-9);
    EXPECT_NEAR(GeomUtils::determinant(f, l[0], l[1]), 0, 1e-9);
  }
  const Point f = GeomUtils::project({0, 4}, {0, 0}, {4, 4});
  EXPECT_NEAR(f.x, 2, 1e-12);
  EXPECT_NEAR(f.y, 2, 1e-12);
}

// Worked values: from (1, 1) to (0, 1) points left, hence pi. From (1, 2) to (4, 6) is 3 across
// and 4 up, hence 25 squared and 5 plain. The slope to (3, 8) is 6 / 2 = 3.
TEST(GeomUtils, AnglesAndDistances) {
  EXPECT_DOUBLE_EQ(GeomUtils::angle({1, 1}, {1, 3}), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(GeomUtils::getAngle(1, 1, 0, 1), std::numbers::pi);
  EXPECT_DOUBLE_EQ(GeomUtils::radiansToDegrees(std::numbers::pi / 4), 45);
  EXPECT_DOUBLE_EQ(GeomUtils::degreesToRadians(180), std::numbers::pi);
  EXPECT_EQ(GeomUtils::squareDistance(1, 2, 4, 6), 25);
  EXPECT_EQ(GeomUtils::distance({1, 2}, {4, 6}), 5);
  EXPECT_EQ(GeomUtils::slope({1, 2}, {3, 8}), 3);
}

TEST(GeomUtils, ScalarHelpers) {
  // Digits are cut off, not rounded, and toward zero for negative numbers. The factor sets how
  // many remain: 100 keeps two, the default one.
  EXPECT_DOUBLE_EQ(GeomUtils::toFixed(3.789), 3.7);
  EXPECT_DOUBLE_EQ(GeomUtils::toFixed(-3.789, 100), -3.78);
  EXPECT_EQ(GeomUtils::snap(17, 5), 15);
  // Snapping also goes toward zero; rounding down would give -20.
  EXPECT_EQ(GeomUtils::snap(-17, 5), -15);
  EXPECT_EQ(GeomUtils::clamp(-1, 0, 10), 0);
  EXPECT_EQ(GeomUtils::clamp(11, 0, 10), 10);
  EXPECT_EQ(GeomUtils::clamp(4, 0, 10), 4);
  // lerp, normalize and map run from the smaller bound up, whatever the order.
  EXPECT_EQ(GeomUtils::lerp(0.25, 10, 2), 4);
  EXPECT_EQ(GeomUtils::lerp(0.25, 2, 10), 4);
  EXPECT_EQ(GeomUtils::normalize(4, 10, 2), 0.25);
  EXPECT_EQ(GeomUtils::map(5, 0, 10, 200, 100), 150);
}

TEST(GeomUtils, SidesSegmentsAndVectors) {
  const Point a{0, 0};
  const Point b{4, 0};
  // Demands that the two sides differ, without fixing which of them is called left.
  EXPECT_TRUE(GeomUtils::isLeft({1, 1}, a, b) != GeomUtils::isLeft({1, -1}, a, b));
  // A point on the line counts as both left and right, so the two tests are opposites only off the
  // line.
  EXPECT_TRUE(GeomUtils::isLeft({2, 0}, a, b));
  EXPECT_TRUE(GeomUtils::isRightt({2, 0}, a, b));
  EXPECT_EQ(GeomUtils::isRightt({1, 1}, a, b), !GeomUtils::isLeft({1, 1}, a, b));

  // Projects onto the line and then holds the foot between the end points: (2, 5) lands on (2, 0),
  // while (9, 5) stops at x = 4.
  const Point mid = GeomUtils::constrain({2, 5}, a, b);
  EXPECT_EQ(mid.x, 2);
  EXPECT_EQ(mid.y, 0);
  const Point end = GeomUtils::constrain({9, 5}, a, b);
  EXPECT_EQ(end.x, 4);
  const Point start = GeomUtils::constrain({-9, 5}, a, b);
  EXPECT_EQ(start.x, 0);
  // A segment without length gives its one point, whatever is projected.
  const Point same = GeomUtils::constrain({9, 5}, {1, 1}, {1, 1});
  EXPECT_EQ(same.x, 1);
  EXPECT_EQ(same.y, 1);

  const GeomUtils g;
  const Point n = g.normalizeVector({3, 4});
  EXPECT_DOUBLE_EQ(n.x, 0.6);
  EXPECT_DOUBLE_EQ(n.y, 0.8);
  // The zero vector has no direction and stays zero instead of being divided by its length.
  const Point z = g.normalizeVector({0, 0});
  EXPECT_EQ(z.x, 0);
  EXPECT_EQ(z.y, 0);
  // Both vectors are brought to length 1 first: the plain product would be 5, not the cosine of 45
  // degrees.
  EXPECT_DOUBLE_EQ(g.dotProduct({10, 0}, {0.5, 0.5}), std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(g.crossProduct({10, 0}, {0, 0.1}), 1);
  // Swapping the vectors turns the sign.
  EXPECT_DOUBLE_EQ(g.crossProduct({0, 0.1}, {10, 0}), -1);
}

}  // namespace
}  // namespace vexelon
