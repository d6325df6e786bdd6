// Large site sets: the triangles must tile the convex hull exactly, checked in integer
// arithmetic so that no tolerance can hide an overlap or a hole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "support/EngineFixture.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;

using Pos = std::pair<int64_t, int64_t>;

int64_t cross(const Pos& o, const Pos& a, const Pos& b) {
  return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Strict convex hull, counter-clockwise for a positive cross product (monotone chain).
std::vector<Pos> convexHull(std::vector<Pos> p) {
  std::sort(p.begin(), p.end());
  std::vector<Pos> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  h.resize(k - 1);
  return h;
}

// Positive when d lies inside the circle through a, b, c (a, b, c counter-clockwise).
int64_t inCircle(const Pos& a, const Pos& b, const Pos& c, const Pos& d) {
  const int64_t ax = a.first - d.first, ay = a.second - d.second;
  const int64_t bx = b.first - d.first, by = b.second - d.second;
  const int64_t cx = c.first - d.first, cy = c.second - d.second;
  const int64_t a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  return ax * (by * c2 - b2 * cy) - ay * (bx * c2 - b2 * cx) + a2 * (bx * cy - by * cx);
}

// How far inside the circle through a, b, c the point d lies, in pixels.
double depthInCircle(const Pos& a, const Pos& b, const Pos& c, const Pos& d) {
  const double bx = static_cast<double>(b.first - a.first),
               by = static_cast<double>(b.second - a.second);
  const double cx = static_cast<double>(c.first - a.first),
               cy = static_cast<double>(c.second - a.second);
  const double den = 2 * (bx * cy - by * cx);
  const double ox = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / den;
  const double oy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / den;
  const double dx = static_cast<double>(d.first - a.first) - ox,
               dy = static_cast<double>(d.second - a.second) - oy;
  return std::hypot(ox, oy) - std::hypot(dx, dy);
}

struct Tiling {
  size_t triangles = 0;
  size_t degenerate = 0;     // zero area
  size_t misoriented = 0;    // turning the other way from the first triangle
  size_t repeatedEdges = 0;  // a directed side used twice: two triangles on one side
  size_t looseEdges = 0;     // an unshared side that is not on the hull
  size_t unusedSites = 0;
  size_t sharedSides = 0;
  size_t notDelaunay = 0;        // shared sides whose opposite corner is inside the circle
  double deepest = 0;            // how far inside, in pixels, the deepest such corner lies
  int64_t area2 = 0;             // twice the total triangle area
  int64_t hullArea2 = 0;         // twice the hull area
  size_t expectedTriangles = 0;  // 2n - 2 - b, b the sites on the hull's boundary
};

Tiling analyse(const std::vector<Pos>& sites, const std::vector<Triangle*>& tris) {
  Tiling r;
  r.triangles = tris.size();
  std::unordered_map<int64_t, size_t> index;
  for (size_t i = 0; i < sites.size(); ++i) index[sites[i].first << 32 | sites[i].second] = i;
  const auto id = [&](const Site* s) { return index.at(int64_t{s->x} << 32 | s->y); };

  struct Side {
    size_t count = 0;
    size_t opposite = 0;  // the third corner of the (last) triangle using it
  };
  std::unordered_map<uint64_t, Side> sides;
  std::vector<char> used(sites.size(), 0);
  int firstSign = 0;
  for (const Triangle* t : tris) {
    std::array<size_t, 3> c = {id(t->sa), id(t->sb), id(t->sc)};
    const int64_t cr = cross(sites[c[0]], sites[c[1]], sites[c[2]]);
    if (cr == 0) {
      ++r.degenerate;
      continue;
    }
    const int sign = cr > 0 ? 1 : -1;
    if (firstSign == 0) firstSign = sign;
    if (sign != firstSign) ++r.misoriented;
    if (cr < 0) std::swap(c[1], c[2]);
    r.area2 += cr < 0 ? -cr : cr;
    for (int k = 0; k < 3; ++k) {
      used[c[k]] = 1;
      Side& s = sides[static_cast<uint64_t>(c[k]) << 32 | c[(k + 1) % 3]];
      s.count++;
      s.opposite = c[(k + 2) % 3];
    }
  }
  r.unusedSites = static_cast<size_t>(std::count(used.begin(), used.end(), 0));

  const std::vector<Pos> hull = convexHull(sites);
  for (size_t i = 0; i < hull.size(); ++i) {
    r.hullArea2 += hull[i].first * hull[(i + 1) % hull.size()].second -
                   hull[(i + 1) % hull.size()].first * hull[i].second;
  }
  // On the hull's boundary, counter-clockwise along it: which hull side holds u→v.
  const auto onHull = [&](const Pos& u, const Pos& v) {
    for (size_t i = 0; i < hull.size(); ++i) {
      const Pos& a = hull[i];
      const Pos& b = hull[(i + 1) % hull.size()];
      if (cross(a, b, u) != 0 || cross(a, b, v) != 0) continue;
      const int64_t along =
          (v.first - u.first) * (b.first - a.first) + (v.second - u.second) * (b.second - a.second);
      if (along > 0) return true;
    }
    return false;
  };
  size_t onBoundary = 0;
  for (const Pos& p : sites) {
    for (size_t i = 0; i < hull.size(); ++i) {
      if (cross(hull[i], hull[(i + 1) % hull.size()], p) == 0) {
        ++onBoundary;
        break;
      }
    }
  }
  r.expectedTriangles = 2 * sites.size() - 2 - onBoundary;

  for (const auto& [key, side] : sides) {
    const size_t u = key >> 32;
    const size_t v = key & 0xFFFFFFFF;
    if (side.count > 1) ++r.repeatedEdges;
    const auto twin = sides.find(static_cast<uint64_t>(v) << 32 | u);
    if (twin == sides.end()) {
      if (!onHull(sites[u], sites[v])) ++r.looseEdges;
    } else if (u < v) {
      ++r.sharedSides;
      // u→v has its triangle on the left; the twin's corner must not be inside its circle.
      const size_t w = side.opposite;
      if (inCircle(sites[u], sites[v], sites[w], sites[twin->second.opposite]) > 0) {
        ++r.notDelaunay;
        r.deepest = std::max(
            r.deepest, depthInCircle(sites[u], sites[v], sites[w], sites[twin->second.opposite]));
      }
    }
  }
  return r;
}

// Every triangle positive and on one side of each shared side, every unshared side on the hull
// and running with it, and the area equal to the hull's: together these mean each point of the
// hull is covered exactly once.
//
// The empty-circle property holds only nearly: an event key is truncated to a whole row, so an
// event can run before a site in that row that should have cancelled it, and the damage spreads
// to a few neighbours. With real-valued keys these sets come out exactly Delaunay.
void expectTiling(const std::vector<Pos>& sites, double notDelaunayAtMost) {
  const Tiling r = analyse(sites, Dizor::getTriangles());
  EXPECT_EQ(r.degenerate, 0U);
  EXPECT_EQ(r.misoriented, 0U);
  EXPECT_EQ(r.repeatedEdges, 0U);
  EXPECT_EQ(r.looseEdges, 0U);
  EXPECT_EQ(r.area2, r.hullArea2);
  EXPECT_EQ(r.unusedSites, 0U);
  EXPECT_EQ(r.triangles, r.expectedTriangles);
  EXPECT_LE(static_cast<double>(r.notDelaunay),
            notDelaunayAtMost * static_cast<double>(r.sharedSides))
      << r.notDelaunay << " of " << r.sharedSides << " shared sides, deepest " << r.deepest
      << " px inside";
}

std::vector<Pos> randomSites(uint32_t seed, size_t count, int w, int h, std::vector<Pos> fixed) {
  std::mt19937 rng(seed);
  const size_t total = count + fixed.size();
  std::set<Pos> seen(fixed.begin(), fixed.end());
  std::vector<Pos> out = std::move(fixed);
  while (out.size() < total) {
    // Plain remainders: the distributions differ between standard libraries.
    const int64_t x = rng() % static_cast<uint32_t>(w);
    const Pos p{x, rng() % static_cast<uint32_t>(h)};
    if (seen.insert(p).second) out.push_back(p);
  }
  return out;
}

std::vector<Pos> corners(int w, int h) {
  return {{0, 0}, {w - 1, h - 1}, {w - 1, 0}, {0, h - 1}};
}

void run(Dizor& d, const std::vector<Pos>& sites) {
  d.clearSites();
  for (const auto& [x, y] : sites) d.addSite(static_cast<int>(x), static_cast<int>(y));
  d.triangulize();
}

class SweepInvariants : public ::testing::Test {
 protected:
  void SetUp() override { eatAtScaleOne(d, testing::positionPicture(1024, 768)); }
  Dizor d;
};

TEST_F(SweepInvariants, RandomSitesWithTheCornersTileThePicture) {
  for (const uint32_t seed : {1U, 2U, 3U}) {
    SCOPED_TRACE(seed);
    const std::vector<Pos> sites = randomSites(seed, 6000, 1024, 768, corners(1024, 768));
    ASSERT_EQ(sites.size(), 6004U);
    run(d, sites);
    expectTiling(sites, 0.04);  // measured 2.5 %
  }
}

TEST_F(SweepInvariants, ManyRandomSitesTileTheirHull) {
  const std::vector<Pos> sites = randomSites(50000, 50000, 1024, 768, {});
  ASSERT_EQ(sites.size(), 50000U);
  run(d, sites);
  expectTiling(sites, 0.08);  // measured 5.8 %: more sites per row, more early events
}

// What the squares generator leaves: a 16-pixel lattice, every square's four corners on one
// circle, plus the border sites on the picture's last row and column.
TEST_F(SweepInvariants, ASquareLatticeTilesThePicture) {
  std::vector<Pos> sites;
  for (int y = 0; y < 768; y += 16) {
    for (int x = 0; x < 1024; x += 16) sites.emplace_back(x, y);
  }
  for (int x = 0; x < 1024; x += 16) sites.emplace_back(x, 767);
  for (int y = 0; y < 768; y += 16) sites.emplace_back(1023, y);
  sites.emplace_back(1023, 767);
  std::sort(sites.begin(), sites.end());
  sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
  run(d, sites);
  expectTiling(sites, 0);
}

struct Regression {
  const char* name;
  int w, h;
  std::vector<Pos> sites;
};

TEST(SweepRegressions, SmallSetsThatOnceBrokeTheTiling) {
  const Regression cases[] = {
      // Sides of odd squared length: a bisector constant halved by a shift lies half a unit
      // off, and two of the four triangles went missing.
      {"odd squared distances", 64, 48, {{15, 40}, {61, 27}, {40, 4}, {62, 27}, {21, 44}}},
      // The bisectors of (5,28)-(165,25) and (17,28)-(165,25) differ by d = 0.0015; taking
      // that for parallel dropped a real, thin triangle and let two others overlap.
      {"nearly straight corner", 400, 300, {{188, 234}, {17, 28}, {5, 28}, {165, 25}, {38, 178}}},
      // A circle far left of the picture whose centre's x truncates to -9999, the value that
      // marks a half-edge as not queued: the event stayed linked and the sweep crashed.
      {"event at the idle marker",
       1024,
       768,
       {{3, 14}, {20, 100}, {962, 298}, {20, 425}, {10, 646}, {4, 744}}},
  };
  for (const Regression& c : cases) {
    SCOPED_TRACE(c.name);
    Dizor d;
    eatAtScaleOne(d, testing::positionPicture(c.w, c.h));
    run(d, c.sites);
    expectTiling(c.sites, 0);
  }
}

}  // namespace
}  // namespace vexelon
