#include "platform/vector/ScanConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vexelon {
namespace {

class AreaSum final : public CoverageSink {
 public:
  double area = 0;
  void row(int, int, int count, const float* coverage) override {
    for (int i = 0; i < count; ++i) area += coverage[i];
  }
};

// A simple polygon: corners at jittered angles around a centre (no gap reaching half a turn)
// and random distances from it.
std::vector<Point> starPolygon(std::mt19937& rng, Point c, double rMin, double rMax, int n) {
  std::uniform_real_distribution<double> jitter(0, 0.4);
  std::uniform_real_distribution<double> radius(rMin, rMax);
  std::vector<Point> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * (i + jitter(rng)) / n;
    const double r = radius(rng);
    p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return p;
}

double shoelace(const std::vector<Point>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point u = p[i], v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return std::abs(a) / 2;
}

// Whichever way round, in whatever window that holds it (even one starting far from the
// origin), a polygon's coverage adds up to its area.
TEST(ScanConverter, APolygonsCoverageAddsUpToItsArea) {
  std::mt19937 rng(42);
  ScanConverter sc;
  for (int k = 0; k < 200; ++k) {
    const double ox = k % 2 == 0 ? 0 : 30000.25;
    const std::vector<Point> p =
        starPolygon(rng, {ox + 40 + k % 7, 35.3 + k % 5}, 2 + k % 9, 30, 3 + k % 12);
    const Rect window{static_cast<int>(ox) - 3, -2, 90, 80};
    ASSERT_TRUE(sc.reset(window, RenderQuality::High));
    for (size_t i = 0; i < p.size(); ++i) sc.line(p[i], p[(i + 1) % p.size()]);
    AreaSum sum;
    sc.sweep(FillRule::NonZero, sum);
    EXPECT_NEAR(sum.area, shoelace(p), 1e-4) << k;
  }
}

}  // namespace
}  // namespace vexelon
