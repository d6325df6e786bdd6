#include "platform/vector/TriangleTiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/vector/LayerPainter.h"
#include "platform/vector/Rasterizer.h"
#include "platform/vector/VectorScene.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

using Triangles = std::vector<TriangleTiling::Triangle>;

// n × n cells of `step` from (x0, y0), each cut along a random diagonal into two triangles of
// random colours, turned either way: the inner corners are jittered, the outline stays the
// rectangle (its corners on its sides go straight on).
Triangles gridMosaic(std::mt19937& rng, double x0, double y0, double step, int n) {
  std::uniform_real_distribution<double> jitter(-0.3 * step, 0.3 * step);
  std::vector<Point> p;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const bool innerX = i > 0 && i<n, innerY = j> 0 && j < n;
      const double dx = innerX ? jitter(rng) : 0;
      const double dy = innerY ? jitter(rng) : 0;
      p.push_back({x0 + i * step + dx, y0 + j * step + dy});
    }
  }
  const auto at = [&](int i, int j) { return p[static_cast<size_t>(j) * (n + 1) + i]; };
  Triangles t;
  const auto add = [&](Point a, Point b, Point c) {
    const auto color = static_cast<uint32_t>(rng() & 0xFFFFFF);
    t.push_back(rng() % 2 == 0 ? TriangleTiling::Triangle{{a, b, c}, color}
                               : TriangleTiling::Triangle{{a, c, b}, color});
  };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const Point a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
      if (rng() % 2 == 0) {
        add(a, b, d);
        add(a, d, c);
      } else {
        add(a, b, c);
        add(b, d, c);
      }
    }
  }
  return t;
}

Graphics record(const Triangles& run) {
  Graphics g;
  for (const TriangleTiling::Triangle& t : run) {
    g.beginFill(t.color, 1);
    g.moveTo(t.corners[0].x, t.corners[0].y);
    g.lineTo(t.corners[1].x, t.corners[1].y);
    g.lineTo(t.corners[2].x, t.corners[2].y);
  }
  g.endFill();
  return g;
}

bool planTiles(const Graphics& g, const Matrix& m) {
  VectorScene scene;
  scene.build(g.ops());
  LayerPlan plan;
  plan.make(scene, m);
  return !plan.tiled.empty() &&
         std::all_of(plan.tiled.begin(), plan.tiled.end(), [](uint8_t t) { return t != 0; });
}

// A grid mosaic, two triangles the same one way round or not, a triangle over others, a T-joint:
// only side-by-side triangles with one convex outline are painted by their edges.
TEST(TriangleTiling, TakesTrianglesSideBySideAndRefusesAnyThatCouldLieOverOthers) {
  std::mt19937 rng(5);
  const Triangles grid = gridMosaic(rng, 2.5, -3.25, 7, 6);
  Triangles over = grid;
  over.push_back({{Point{10, 10}, Point{20, 12}, Point{12, 22}}, 0x123456});
  Triangles twice = grid;
  twice.push_back(grid[7]);
  Triangles reversed = grid;
  reversed.push_back({{grid[7].corners[0], grid[7].corners[2], grid[7].corners[1]}, 0x654321});
  const auto tri = [](Point a, Point b, Point c) {
    return TriangleTiling::Triangle{{a, b, c}, 0x808080};
  };
  struct Case {
    const char* name;
    Triangles run;
    bool tiles;
  } cases[] = {
      {"grid", grid, true},
      {"one triangle", {tri({1, 1}, {9, 2}, {4, 8})}, true},
      {"a triangle over the grid", over, false},
      {"a triangle twice", twice, false},
      {"a triangle twice, turned the other way", reversed, false},
      {"a triangle inside another",
       {tri({0, 0}, {30, 0}, {0, 30}), tri({2, 2}, {6, 2}, {2, 6})},
       false},
      {"two apart", {tri({0, 0}, {3, 0}, {0, 3}), tri({10, 10}, {13, 10}, {10, 13})}, false},
      {"a T-joint",
       {tri({0, 0}, {10, 0}, {0, 10}), tri({10, 0}, {10, 10}, {5, 5}),
        tri({5, 5}, {10, 10}, {0, 10})},
       false},
      {"a corner on a side",
       {tri({0, 0}, {10, 0}, {0, 10}), tri({10, 0}, {10, 10}, {0, 10}),
        tri({10, 0}, {20, 0}, {10, 10})},
       true},
      {"corners touching",
       {tri({0, 0}, {10, 0}, {0, 10}), tri({10, 0}, {20, 0}, {10, 10}),
        tri({0, 10}, {10, 10}, {0, 20})},
       false},
      // Side by side, but not convex: refused, to be safe, and painted triangle by triangle.
      {"an L",
       {tri({0, 0}, {10, 0}, {10, 10}), tri({0, 0}, {10, 10}, {0, 10}),
        tri({10, 0}, {20, 0}, {20, 10}), tri({10, 0}, {20, 10}, {10, 10}),
        tri({0, 10}, {10, 10}, {10, 20}), tri({0, 10}, {10, 20}, {0, 20})},
       false},
      {"no area", {tri({0, 0}, {10, 0}, {4, 8}), tri({0, 0}, {5, 5}, {10, 10})}, false},
  };
  TriangleTiling tiling;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TriangleTiling::Edge> edges(2);  // what lies there already stays
    std::vector<uint32_t> counts;
    ASSERT_EQ(tiling.build(c.run, edges, counts), c.tiles);
    if (!c.tiles) {
      EXPECT_EQ(edges.size(), 2U);
      continue;
    }
    ASSERT_EQ(counts.size(), c.run.size());
    size_t total = 2;
    for (const uint32_t n : counts) total += n;
    EXPECT_EQ(edges.size(), total);
    // Each edge once: the triangles' edges less one of each shared pair. Along a shared edge
    // the areas cancel; along the outline each edge counts its one triangle's area.
    int shared = 0;
    for (size_t k = 2; k < edges.size(); ++k) {
      int32_t blue = 0, area = 0;
      TriangleTiling::unpack(edges[k].w.v[1], blue, area);
      EXPECT_LE(edges[k].a.y, edges[k].b.y);
      EXPECT_LE(std::abs(area), 1);
      shared += area == 0 ? 1 : 0;
    }
    EXPECT_EQ(3 * c.run.size(), (edges.size() - 2) + static_cast<size_t>(shared));
  }
}

// The same mosaic painted by its edges' sums and, with one more triangle far outside the
// picture that covers nothing and keeps the run from tiling, one triangle at a time: within a
// level everywhere, and the same bytes in a window of the picture as in the whole.
TEST(TriangleTiling, ARunPaintedByItsEdgesIsTheRunPaintedTriangleByTriangle) {
  constexpr int W = 120, H = 90;
  struct Case {
    const char* name;
    double x0, y0, step;
    int n;
    double angle, scale;
  } cases[] = {
      {"inside the picture", 4.5, 3.25, 9, 9, 0, 1},
      // Left of the picture too, across every strip, past the right side and the bottom.
      {"past every side", -37.3, -20.6, 13, 13, 0, 1},
      {"turned and scaled", -10, -10, 6.5, 16, 0.37, 1.3},
      {"small triangles", 0, 0, 2.6, 40, 0.1, 1.2},
  };
  for (const RenderQuality q : {RenderQuality::Low, RenderQuality::Medium, RenderQuality::High}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " q" << static_cast<int>(q));
      std::mt19937 rng(11);
      const Triangles run = gridMosaic(rng, c.x0, c.y0, c.step, c.n);
      Triangles apart = run;
      apart.push_back({{Point{-900, -900}, Point{-890, -890}, Point{-880, -880}}, 0x00FF00});
      RasterOptions o;
      o.quality = q;
      o.transform.translate(-W / 2.0, -H / 2.0);
      o.transform.rotate(c.angle);
      o.transform.scale(c.scale, c.scale);
      o.transform.translate(W / 2.0, H / 2.0);
      const Graphics tiled = record(run);
      const Graphics oneByOne = record(apart);
      ASSERT_TRUE(planTiles(tiled, o.transform));
      ASSERT_FALSE(planTiles(oneByOne, o.transform));
      BitmapData a = testing::makePicture(W, H, false, 0xFF336699);
      BitmapData b = testing::makePicture(W, H, false, 0xFF336699);
      ASSERT_TRUE(rasterize(tiled, a, o).ok());
      ASSERT_TRUE(rasterize(oneByOne, b, o).ok());
      int differing = 0;
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const uint32_t p = a.getPixel32(x, y), r = b.getPixel32(x, y);
          for (const int shift : {0, 8, 16}) {
            ASSERT_LE(std::abs(static_cast<int>((p >> shift) & 0xFF) -
                               static_cast<int>((r >> shift) & 0xFF)),
                      1)
                << x << "," << y;
          }
          differing += p != r ? 1 : 0;
        }
      }
      EXPECT_LE(differing, W * H / 500);
      // Windows whose sides cut shared edges, and bands of rows across the strips.
      const Rect windows[] = {{37, 0, 50, H}, {0, 29, W, 23}, {61, 41, 59, 49}, {5, 85, 100, 5}};
      for (const Rect& w : windows) {
        BitmapData part = testing::makePicture(w.width, w.height, false, 0xFF336699);
        RasterOptions wo = o;
        wo.originX = w.x;
        wo.originY = w.y;
        ASSERT_TRUE(rasterize(tiled, part, wo).ok());
        for (int y = 0; y < w.height; ++y) {
          for (int x = 0; x < w.width; ++x) {
            ASSERT_EQ(part.getPixel32(x, y), a.getPixel32(w.x + x, w.y + y))
                << "window " << w.x << "," << w.y << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// A grey mosaic painted by its edges: at every quality, straight onto the picture or through a
// layer at half opacity, the grey rectangle it tiles, exactly inside and within a level on its
// outline.
TEST(TriangleTiling, AMosaicOfOneColourIsThatColourExactly) {
  std::mt19937 rng(2);
  Triangles run = gridMosaic(rng, 10.5, 8.25, 8.5, 10);
  for (TriangleTiling::Triangle& t : run) t.color = 0x7F7F7F;
  const Graphics g = record(run);
  Graphics box;
  box.beginFill(0x7F7F7F, 1);
  box.moveTo(10.5, 8.25);
  box.lineTo(95.5, 8.25);
  box.lineTo(95.5, 93.25);
  box.lineTo(10.5, 93.25);
  box.endFill();
  for (const RenderQuality q : {RenderQuality::Low, RenderQuality::Medium, RenderQuality::High}) {
    for (const double alpha : {1.0, 0.5}) {
      SCOPED_TRACE(::testing::Message() << "q" << static_cast<int>(q) << " alpha " << alpha);
      RasterOptions o;
      o.quality = q;
      o.alpha = alpha;
      ASSERT_TRUE(planTiles(g, o.transform));
      BitmapData t = testing::makePicture(110, 100, false, 0xFFFFFFFF);
      BitmapData r = testing::makePicture(110, 100, false, 0xFFFFFFFF);
      ASSERT_TRUE(rasterize(g, t, o).ok());
      ASSERT_TRUE(rasterize(box, r, o).ok());
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 110; ++x) {
          const uint32_t p = t.getPixel32(x, y), e = r.getPixel32(x, y);
          if (x >= 11 && x < 95 && y >= 9 && y < 93) {
            ASSERT_EQ(p, e) << x << "," << y;
          } else {
            ASSERT_LE(std::abs(static_cast<int>(p & 0xFF) - static_cast<int>(e & 0xFF)), 1)
                << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vexelon
