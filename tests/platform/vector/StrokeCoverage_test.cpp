#include "platform/vector/StrokeCoverage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace vexelon {
namespace {

constexpr int SIDE = 96;

// The coverage a stroke leaves, as a picture, and a check of the rows' order and bounds.
class MaskSink final : public CoverageSink {
 public:
  MaskSink(int w, int h, Rect bounds = {})
      : width(w),
        height(h),
        clip(bounds.width > 0 ? bounds : Rect{0, 0, w, h}),
        mask(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f) {}
  MaskSink(const MaskSink&) = default;
  MaskSink& operator=(const MaskSink&) = default;
  virtual ~MaskSink() = default;

  void row(int y, int x, int count, const float* coverage) override {
    EXPECT_GT(y, lastY) << "rows must come in increasing y, each once";
    EXPECT_GT(count, 0);
    EXPECT_GE(x, clip.x);
    EXPECT_LE(x + count, clip.x + clip.width);
    EXPECT_GE(y, clip.y);
    EXPECT_LT(y, clip.y + clip.height);
    lastY = y;
    ++rows;
    for (int i = 0; i < count; ++i) delivered += coverage[i];
    widest = std::max(widest, count);
    for (int i = 0; i < count; ++i) {
      EXPECT_GE(coverage[i], 0.0f);
      EXPECT_LE(coverage[i], 1.0f);
      if (x + i >= 0 && x + i < width && y >= 0 && y < height) {
        mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x + i)] =
            coverage[i];
      }
    }
  }

  double total() const {
    double sum = 0;
    for (float c : mask) sum += c;
    return sum;
  }
  float at(int x, int y) const {
    return mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }

  int width;
  int height;
  Rect clip;
  std::vector<float> mask;
  int lastY = std::numeric_limits<int>::min();
  int rows = 0;
  int widest = 0;
  double delivered = 0;  // all coverage, inside the mask or not
};

MaskSink ours(const std::vector<Point>& points, bool closed, const StrokePen& pen,
              int side = SIDE) {
  MaskSink sink(side, side);
  StrokeCoverage().cover(points, closed, pen, {0, 0, side, side}, sink);
  return sink;
}

// The same stroke by cairo, as the painter sets it up (round joins, fine anti-aliasing,
// tolerance 0.1 for its pen polygon), drawn 16 times finer and averaged over each pixel's
// 16 × 16 cells: cairo's outline measured almost exactly, without the 15 sample rows its fine
// anti-aliasing uses in some pixel rows. It is drawn as a union of short strokes laid over one
// another, since cairo's outline of a whole polyline fills more than the union near sharp turns
// that other segments cross.
std::vector<double> cairoMask(const std::vector<Point>& points, bool closed, const StrokePen& pen) {
  constexpr int SCALE = 16;
  constexpr int FINE = SIDE * SCALE;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, FINE);
  std::vector<uint8_t> data(static_cast<size_t>(stride) * FINE);
  std::vector<uint8_t> fine(data.size(), 0);
  // Each short stroke alone, its cells taken into the union by their maximum.
  const auto stroke = [&](std::initializer_list<Point> path, bool round) {
    std::fill(data.begin(), data.end(), 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_A8, FINE, FINE, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_scale(cr, SCALE, SCALE);
    cairo_set_tolerance(cr, 0.1 * SCALE);
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, path.begin()->x, path.begin()->y);
    for (auto p = path.begin() + 1; p != path.end(); ++p) cairo_line_to(cr, p->x, p->y);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    for (size_t i = 0; i < data.size(); ++i) fine[i] = std::max(fine[i], data[i]);
  };
  // Round caps or none at all: the union of capsules. Butt ends: every join with its two
  // segments, which keeps the square ends square.
  const size_t n = points.size();
  if (closed || pen.caps == CapsStyle::Round || n == 2) {
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      stroke({points[i], points[(i + 1) % n]}, closed || pen.caps == CapsStyle::Round);
    }
  } else {
    for (size_t i = 1; i + 1 < n; ++i) stroke({points[i - 1], points[i], points[i + 1]}, false);
  }
  std::vector<double> mask(static_cast<size_t>(SIDE) * SIDE, 0.0);
  for (int y = 0; y < FINE; ++y) {
    for (int x = 0; x < FINE; ++x) {
      mask[static_cast<size_t>((y / SCALE) * SIDE + x / SCALE)] +=
          fine[static_cast<size_t>(y * stride + x)] / (255.0 * SCALE * SCALE);
    }
  }
  return mask;
}

// cairo's round-capped stroke without anti-aliasing: the union of its segments' capsules, each
// stroked alone, whose pixels are all in or out.
std::vector<uint8_t> cairoCentres(const std::vector<Point>& points, double width) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, SIDE);
  std::vector<uint8_t> data(static_cast<size_t>(stride) * SIDE, 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_A8, SIDE, SIDE, stride);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, width);
  for (size_t i = 1; i < points.size(); ++i) {
    cairo_move_to(cr, points[i - 1].x, points[i - 1].y);
    cairo_line_to(cr, points[i].x, points[i].y);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  std::vector<uint8_t> mask(static_cast<size_t>(SIDE) * SIDE);
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      mask[static_cast<size_t>(y * SIDE + x)] = data[static_cast<size_t>(y * stride + x)];
    }
  }
  return mask;
}

// Random points anywhere (crossings, sharp turns); a walk that turns gently; a triangle drawn
// as an outline that ends where it starts.
enum class Kind { Scattered, Walk, Triangle };

std::vector<Point> randomPolyline(std::mt19937& rng, Kind kind) {
  std::uniform_real_distribution<double> u(0, 1);
  const auto anywhere = [&]() -> Point {
    return {12 + u(rng) * (SIDE - 24), 12 + u(rng) * (SIDE - 24)};
  };
  std::vector<Point> p;
  if (kind == Kind::Scattered) {
    const int n = 3 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) p.push_back(anywhere());
    return p;
  }
  if (kind == Kind::Triangle) {
    p = {anywhere(), anywhere(), anywhere()};
    p.push_back(p[0]);
    return p;
  }
  Point at{SIDE / 2.0 + u(rng) * 4, SIDE / 2.0 + u(rng) * 4};
  double heading = u(rng) * 2 * std::numbers::pi;
  p.push_back(at);
  for (int i = 0; i < 5; ++i) {
    heading += (u(rng) - 0.5) * 1.6;
    const double step = 6 + u(rng) * 10;
    at = {at.x + step * std::cos(heading), at.y + step * std::sin(heading)};
    p.push_back(at);
  }
  return p;
}

// How far our coverage is from a reference, in levels of 255, over the pixels either touches.
struct Difference {
  int touched = 0;
  int close = 0;  // within 2 levels
  double sum = 0;
  int worst = 0;

  void add(const MaskSink& ours, const std::vector<double>& reference) {
    for (size_t i = 0; i < reference.size(); ++i) {
      const long a = std::lround(ours.mask[i] * 255);
      const long b = std::lround(reference[i] * 255);
      if (a == 0 && b == 0) continue;
      const int diff = static_cast<int>(std::abs(a - b));
      ++touched;
      sum += diff;
      if (diff <= 2) ++close;
      worst = std::max(worst, diff);
    }
  }
  double mean() const { return touched > 0 ? sum / touched : 0; }
  double within() const { return touched > 0 ? static_cast<double>(close) / touched : 1; }
};

TEST(StrokeCoverage, MatchesCairosStrokesOfRandomPolylines) {
  std::mt19937 rng(7);
  for (double width : {0.25, 0.5, 1.0, 2.0, 3.5, 8.0, 20.0}) {
    for (CapsStyle caps : {CapsStyle::Round, CapsStyle::None}) {
      for (bool closed : {false, true}) {
        // Three polylines of each kind, their pixels taken together.
        Difference d;
        for (Kind kind : {Kind::Scattered, Kind::Walk, Kind::Triangle}) {
          for (int trial = 0; trial < 3; ++trial) {
            const std::vector<Point> points = randomPolyline(rng, kind);
            const StrokePen pen{width, caps, RenderQuality::High};
            d.add(ours(points, closed, pen), cairoMask(points, closed, pen));
          }
        }
        const std::string what =
            "width " + std::to_string(width) + (caps == CapsStyle::Round ? " round" : " butt") +
            (closed ? " closed" : " open") + ", worst " + std::to_string(d.worst);
        EXPECT_LE(d.mean(), 0.5) << what;
        EXPECT_GE(d.within(), 0.995) << what;
      }
    }
  }
}

// A closed curve flattened as curves are, into chords shorter than the pen is wide.
std::vector<Point> ellipse(Point centre, double rx, double ry, int chords, double start = 0) {
  std::vector<Point> p;
  for (int i = 0; i < chords; ++i) {
    const double a = start + 2 * std::numbers::pi * i / chords;
    p.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
  return p;
}

TEST(StrokeCoverage, MatchesCairoOnCurvesOfChordsShorterThanThePen) {
  struct Case {
    std::vector<Point> points;
    double width;
  };
  const std::vector<Case> cases = {
      {ellipse({48.3, 47.6}, 30, 18, 72), 3.5},
      {ellipse({48.3, 47.6}, 30, 18, 72), 8.0},
      {ellipse({40.1, 52.7}, 4, 3, 40), 0.5},
      {ellipse({40.1, 52.7}, 4, 3, 40), 1.0},
  };
  for (const Case& k : cases) {
    for (bool closed : {true, false}) {
      const StrokePen pen{k.width, CapsStyle::Round, RenderQuality::High};
      Difference d;
      d.add(ours(k.points, closed, pen), cairoMask(k.points, closed, pen));
      const std::string what =
          "width " + std::to_string(k.width) + ", " + std::to_string(k.points.size()) + " points" +
          (closed ? " closed" : " open") + ", worst " + std::to_string(d.worst);
      EXPECT_LE(d.mean(), 0.5) << what;
      EXPECT_GE(d.within(), 0.995) << what;
    }
  }
}

// A triangle whose corners are quadratic curves from a fraction `cut` of each side, through the
// corner, flattened into short chords: the tighter the corner, the more the pen overhangs it.
std::vector<Point> roundedTriangle(Point a, Point b, Point c, double cut, int chords) {
  const std::array<Point, 3> t = {a, b, c};
  std::vector<Point> p;
  for (size_t i = 0; i < 3; ++i) {
    const Point prev = t[(i + 2) % 3];
    const Point at = t[i];
    const Point next = t[(i + 1) % 3];
    const Point from{at.x + cut * (prev.x - at.x), at.y + cut * (prev.y - at.y)};
    const Point to{at.x + cut * (next.x - at.x), at.y + cut * (next.y - at.y)};
    for (int k = 0; k <= chords; ++k) {
      const double s = static_cast<double>(k) / chords;
      const double u = 1 - s;
      p.push_back({u * u * from.x + 2 * u * s * at.x + s * s * to.x,
                   u * u * from.y + 2 * u * s * at.y + s * s * to.y});
    }
  }
  return p;
}

// Closed convex outlines of every tightness, either way round: rounded corners tighter than the
// pen, slivers thinner than it, shapes it covers whole.
TEST(StrokeCoverage, MatchesCairoOnConvexOutlinesOfAnyTightness) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  const auto anywhere = [&]() -> Point {
    return {16 + u(rng) * (SIDE - 32), 16 + u(rng) * (SIDE - 32)};
  };
  for (double width : {0.5, 1.0, 2.0, 5.0, 14.0}) {
    Difference d;
    for (int trial = 0; trial < 6; ++trial) {
      const Point a = anywhere();
      const Point b = anywhere();
      const Point c = anywhere();
      const Point near{a.x + 0.2 + u(rng) * 0.6, a.y + 0.3};
      const Point mid{(a.x + b.x) / 2 + 0.4, (a.y + b.y) / 2 - 0.3};
      std::vector<std::vector<Point>> shapes = {
          roundedTriangle(a, b, c, 0.02 + 0.2 * u(rng), 6),
          roundedTriangle(a, b, c, 0.3, 12),
          {a, b, mid},                        // a sliver
          {a, near, {a.x + 0.4, a.y + 1.1}},  // smaller than the pen
          ellipse(c, 1.5 + u(rng) * 3, 1 + u(rng) * 2, 24),
      };
      for (std::vector<Point>& points : shapes) {
        for (int turn = 0; turn < 2; ++turn) {
          const StrokePen pen{width, CapsStyle::Round, RenderQuality::High};
          d.add(ours(points, true, pen), cairoMask(points, true, pen));
          std::reverse(points.begin(), points.end());
        }
      }
    }
    const std::string what =
        "width " + std::to_string(width) + ", worst " + std::to_string(d.worst);
    EXPECT_LE(d.mean(), 0.5) << what;
    EXPECT_GE(d.within(), 0.995) << what;
  }
}

// An outline that ends where it started, going on the same way, round caps on both ends: its
// caps hide inside the stroke, which is the closed outline's to the last bit.
TEST(StrokeCoverage, StrokesAnOutlineBackAtItsStartAsTheClosedOne) {
  for (double width : {0.5, 1.0, 3.5}) {
    for (int chords : {90, 200}) {
      const std::vector<Point> closed = ellipse({47.2, 45.9}, 30, 20, chords, 0.3);
      std::vector<Point> open = closed;
      open.push_back(open.front());
      const MaskSink a = ours(closed, true, {width, CapsStyle::None, RenderQuality::High});
      const MaskSink b = ours(open, false, {width, CapsStyle::Round, RenderQuality::High});
      EXPECT_EQ(a.mask, b.mask) << "width " << width << ", " << chords << " chords";
    }
  }
}

MaskSink stroke(const std::vector<Point>& points, bool closed, double width, CapsStyle caps,
                RenderQuality quality = RenderQuality::High) {
  return ours(points, closed, {width, caps, quality});
}

double distance(Point a, Point b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

TEST(StrokeCoverage, InksTheStrokesArea) {
  const Point a{10.3, 40.2};
  const Point b{80.6, 47.9};
  const double length = distance(a, b);
  for (double width : {0.25, 0.5, 1.0, 3.5, 8.0, 20.0}) {
    const double butt = stroke({a, b}, false, width, CapsStyle::None).total();
    EXPECT_NEAR(butt, width * length, 1e-3 * width * length) << "butt, width " << width;
    const double round = stroke({a, b}, false, width, CapsStyle::Round).total();
    const double capsule = width * length + std::numbers::pi * width * width / 4;
    EXPECT_NEAR(round, capsule, 5e-3 * capsule) << "round, width " << width;
  }
}

// Where the pen passes twice the pixels are covered once: a segment run forth, back and forth
// again is one capsule, and a triangle stroked twice round is the triangle stroked once.
TEST(StrokeCoverage, CoversOverlapsOnce) {
  const Point a{20.4, 30.1};
  const Point b{70.2, 61.7};
  const Point c{35.5, 75.2};
  struct Case {
    std::vector<Point> twice;
    bool twiceClosed;
    CapsStyle twiceCaps;
    std::vector<Point> once;
    bool onceClosed;
    CapsStyle onceCaps;
  };
  const std::vector<Case> cases = {
      {{a, b, a, b}, false, CapsStyle::None, {a, b}, false, CapsStyle::Round},
      {{a, b, c, a, b, c}, true, CapsStyle::None, {a, b, c}, true, CapsStyle::None},
      {{a, b, c, a, b, c, a}, false, CapsStyle::Round, {a, b, c}, true, CapsStyle::None},
  };
  for (double width : {0.5, 2.0, 8.0}) {
    for (const Case& k : cases) {
      const MaskSink twice = stroke(k.twice, k.twiceClosed, width, k.twiceCaps);
      const MaskSink once = stroke(k.once, k.onceClosed, width, k.onceCaps);
      EXPECT_NEAR(twice.total(), once.total(), 2e-3 * once.total()) << "width " << width;
      float worst = 0;
      for (size_t i = 0; i < once.mask.size(); ++i) {
        worst = std::max(worst, std::abs(twice.mask[i] - once.mask[i]));
      }
      EXPECT_LE(worst, 2.0f / 255) << "width " << width << ", " << k.twice.size() << " points";
    }
  }
}

// Rows come in increasing y, inside the clip, each spanning only the pixels the stroke touches;
// what the clip lets through is what the whole stroke has there.
TEST(StrokeCoverage, DeliversTouchedRowsInsideTheClip) {
  const std::vector<Point> points = {{-30.5, -12.25}, {60.3, 88.9}, {120.0, 20.2}};
  const StrokePen pen{1.0, CapsStyle::Round, RenderQuality::High};
  const MaskSink whole = ours(points, false, pen);
  EXPECT_LE(ours({points[0], points[1]}, false, pen).widest, 4)
      << "a thin stroke's row holds only the pixels it touches";
  const Rect clip{17, 23, 41, 50};
  MaskSink part(SIDE, SIDE, clip);
  StrokeCoverage().cover(points, false, pen, clip, part);
  EXPECT_GT(part.rows, 0);
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const bool inside =
          x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
      EXPECT_NEAR(part.at(x, y), inside ? whole.at(x, y) : 0.0f, 1e-5f) << x << ", " << y;
    }
  }
}

// A stroke across a huge clip is drawn a band of rows at a time, each band's pixels the same
// as the whole stroke's where a small clip cuts it out.
TEST(StrokeCoverage, DrawsLongStrokesInBands) {
  const Rect huge{-20000, -20000, 40000, 40000};
  const std::vector<Point> points = {{-15000.3, -15000.6}, {15000.2, 15000.4}, {-12000, 15000}};
  const StrokePen pen{3, CapsStyle::None, RenderQuality::High};
  MaskSink all(SIDE, SIDE, huge);
  StrokeCoverage strokes;
  strokes.cover(points, false, pen, huge, all);
  const double length = distance(points[0], points[1]) + distance(points[1], points[2]);
  EXPECT_NEAR(all.delivered, 3 * length, 1e-4 * 3 * length);
  MaskSink window(SIDE, SIDE);
  strokes.cover(points, false, pen, {0, 0, SIDE, SIDE}, window);
  EXPECT_GT(window.total(), 100);
  for (size_t i = 0; i < window.mask.size(); ++i) ASSERT_NEAR(all.mask[i], window.mask[i], 1e-4f);
}

TEST(StrokeCoverage, ToleratesDegenerateInput) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const StrokePen round{10, CapsStyle::Round, RenderQuality::High};
  const StrokePen butt{10, CapsStyle::None, RenderQuality::High};
  // Nothing to draw.
  for (const StrokePen& p : {round, butt, StrokePen{0, CapsStyle::Round}, StrokePen{-1}}) {
    EXPECT_EQ(ours({}, false, p).rows, 0);
    EXPECT_EQ(ours({{nan, 3}, {inf, 4}}, false, p).rows, 0);
  }
  EXPECT_EQ(ours({{40, 40}, {60, 60}}, false, {nan}).rows, 0);
  EXPECT_EQ(ours({{40.5, 40.5}, {40.5, 40.5}}, false, butt).rows, 0);
  // A point with round caps is a dot of the pen's size; with butt caps, nothing.
  EXPECT_NEAR(ours({{40.5, 40.5}}, false, round).total(), std::numbers::pi * 25, 0.8);
  EXPECT_NEAR(ours({{40.5, 40.5}, {40.5, 40.5}}, true, round).total(), std::numbers::pi * 25, 0.8);
  EXPECT_EQ(ours({{40.5, 40.5}}, false, butt).rows, 0);
  // Repeated and non-finite points are skipped.
  const std::vector<Point> plain = {{10, 10}, {50, 70}, {80, 20}};
  const std::vector<Point> noisy = {{10, 10}, {10, 10}, {nan, 5}, {50, 70},
                                    {50, 70}, {inf, 1}, {80, 20}, {80, 20}};
  EXPECT_EQ(ours(noisy, false, round).mask, ours(plain, false, round).mask);
  // Coordinates far outside: the part that crosses the picture is drawn as any other.
  const MaskSink far = ours({{-1e300, 50.5}, {1e300, 50.5}}, false, {2, CapsStyle::Round});
  const MaskSink near = ours({{-50, 50.5}, {150, 50.5}}, false, {2, CapsStyle::Round});
  EXPECT_EQ(far.mask, near.mask);
  EXPECT_FLOAT_EQ(near.at(30, 49), 0.5f);
  EXPECT_FLOAT_EQ(near.at(30, 50), 1.0f);
  EXPECT_FLOAT_EQ(near.at(30, 51), 0.5f);
  const MaskSink diagonal = ours({{-1e9, -1e9}, {1e9, 1e9}}, false, {1, CapsStyle::None});
  const MaskSink shorter = ours({{-10, -10}, {110, 110}}, false, {1, CapsStyle::None});
  for (size_t i = 0; i < shorter.mask.size(); ++i) {
    ASSERT_NEAR(diagonal.mask[i], shorter.mask[i], 1e-4f) << i;
  }
}

// Without anti-aliasing a pixel is covered when its centre is, as cairo does it.
TEST(StrokeCoverage, LowQualityCoversPixelCentres) {
  const MaskSink bar = stroke({{2, 10}, {20, 10}}, false, 2, CapsStyle::None, RenderQuality::Low);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool in = (y == 9 || y == 10) && x >= 2 && x < 20;
      EXPECT_EQ(bar.at(x, y), in ? 1.0f : 0.0f) << x << ", " << y;
    }
  }
  std::mt19937 rng(3);
  for (double width : {1.0, 3.5, 8.0}) {
    for (int trial = 0; trial < 4; ++trial) {
      const std::vector<Point> points =
          randomPolyline(rng, trial % 2 == 1 ? Kind::Walk : Kind::Scattered);
      const MaskSink ours = stroke(points, false, width, CapsStyle::Round, RenderQuality::Low);
      const std::vector<uint8_t> theirs = cairoCentres(points, width);
      int touched = 0;
      int differ = 0;
      for (size_t i = 0; i < theirs.size(); ++i) {
        EXPECT_TRUE(ours.mask[i] == 0 || ours.mask[i] == 1);
        if (ours.mask[i] == 0 && theirs[i] == 0) continue;
        ++touched;
        if ((ours.mask[i] > 0) != (theirs[i] > 0)) ++differ;
      }
      // Pixel centres within cairo's 1/256 rounding of the outline may fall either way.
      EXPECT_LE(differ, touched / 100 + 1) << "width " << width << ", trial " << trial;
    }
  }
}

// The area of a polygon (simple, not necessarily convex) inside pixel (x, y).
double areaInPixel(std::vector<Point> polygon, int x, int y) {
  // Sutherland–Hodgman against the pixel's four sides, each as dot(p, n) <= limit.
  const std::array<std::pair<Point, double>, 4> sides = {
      {{{-1, 0}, -1.0 * x}, {{1, 0}, x + 1.0}, {{0, -1}, -1.0 * y}, {{0, 1}, y + 1.0}}};
  for (const auto& [n, limit] : sides) {
    std::vector<Point> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Point p = polygon[i];
      const Point q = polygon[(i + 1) % polygon.size()];
      const double dp = p.x * n.x + p.y * n.y - limit;
      const double dq = q.x * n.x + q.y * n.y - limit;
      if (dp <= 0) kept.push_back(p);
      if ((dp < 0) != (dq < 0) && dp != 0 && dq != 0) {
        const double t = dp / (dp - dq);
        kept.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    polygon = kept;
  }
  double area = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point p = polygon[i];
    const Point q = polygon[(i + 1) % polygon.size()];
    area += (p.x * q.y - q.x * p.y) / 2;
  }
  return std::abs(area);
}

// A round join's outer wedge holds the pen polygon's vertices whose angles lie strictly between
// the two segments' normals (none within 1e-9 radians of either): the stroke's area is that of
// the outline built here from the pen's angles, for pens of 4 to 126 vertices and turns that
// start or end on a vertex (axis-aligned and diagonal segments) or fall between.
TEST(StrokeCoverage, RoundJoinsTakeThePensVerticesBetweenTheirNormals) {
  constexpr int BIG = 200;
  const Point b{100.3, 99.6};
  // Directions of the two segments, in degrees.
  const std::vector<std::pair<double, double>> joins = {
      {0, 90},    {90, 0},     {45, -45},     {-45, 45},  {0, 45},     {180, 90},
      {10, 40},   {200, 77.5}, {0, 135},      {300, 165}, {33, 33.01}, {0, 1e-7},
      {270, 180}, {135, 225},  {17.3, 121.9}, {250, 110},
  };
  for (double width : {0.15, 0.5, 1.0, 3.0, 7.5, 20.0}) {
    const double r = width / 2;
    // The pen as the stroke takes it: cairo's vertex count for a tolerance of 0.1, even.
    int n = 4;
    if (r > 0.1) {
      n = static_cast<int>(std::ceil(2 * std::numbers::pi / std::acos(1 - 0.1 / r)));
      n = std::max(n + n % 2, 4);
    }
    for (const auto& [din, dout] : joins) {
      const auto along = [](double degrees, double k) {
        const double a = degrees * std::numbers::pi / 180;
        return Point{k * std::cos(a), k * std::sin(a)};
      };
      const Point u = along(din, 1);
      const Point w = along(dout, 1);
      const Point a{b.x - 60 * u.x, b.y - 60 * u.y};
      const Point c{b.x + 60 * w.x, b.y + 60 * w.y};
      const double turn = u.x * w.y - u.y * w.x;
      // The outer side's normals, and the way round from one to the other.
      const double side = turn > 0 ? -1 : 1;
      const Point no{-u.y * side * r, u.x * side * r};
      const Point nw{-w.y * side * r, w.x * side * r};
      const bool increasing = side < 0;
      const double a0 = std::atan2(no.y, no.x);
      double span = std::atan2(nw.y, nw.x) - a0;
      if (!increasing) span = -span;
      span = std::fmod(span + 4 * std::numbers::pi, 2 * std::numbers::pi);
      std::vector<std::pair<double, Point>> fan;
      for (int j = 0; j < n; ++j) {
        const double angle = 2 * std::numbers::pi * j / n;
        double rel = std::fmod((increasing ? angle - a0 : a0 - angle) + 4 * std::numbers::pi,
                               2 * std::numbers::pi);
        if (rel > 1e-9 && rel < span - 1e-9) {
          fan.push_back({rel, {b.x + r * std::cos(angle), b.y + r * std::sin(angle)}});
        }
      }
      std::sort(fan.begin(), fan.end(),
                [](const auto& p, const auto& q) { return p.first < q.first; });
      // The outline: along the outer side, round the wedge, back along the inner side.
      std::vector<Point> outline = {{a.x + no.x, a.y + no.y}, {b.x + no.x, b.y + no.y}};
      for (const auto& v : fan) outline.push_back(v.second);
      const double k = 1 / (1 + u.x * w.x + u.y * w.y);
      outline.insert(outline.end(), {{b.x + nw.x, b.y + nw.y},
                                     {c.x + nw.x, c.y + nw.y},
                                     {c.x - nw.x, c.y - nw.y},
                                     {b.x - (no.x + nw.x) * k, b.y - (no.y + nw.y) * k},
                                     {a.x - no.x, a.y - no.y}});
      const MaskSink drawn =
          ours({a, b, c}, false, {width, CapsStyle::None, RenderQuality::High}, BIG);
      // Each pixel about the join against the outline's exact area in it; coverage under a
      // tenth of a level is dropped.
      const int reach = static_cast<int>(std::ceil(2 * r)) + 2;
      double worst = 0;
      for (int y = static_cast<int>(b.y) - reach; y <= static_cast<int>(b.y) + reach; ++y) {
        for (int x = static_cast<int>(b.x) - reach; x <= static_cast<int>(b.x) + reach; ++x) {
          const double exact = areaInPixel(outline, x, y);
          worst = std::max(worst, std::abs(drawn.at(x, y) - exact));
        }
      }
      EXPECT_LE(worst, 1.0 / 4096 + 1e-5)
          << "width " << width << ", " << n << " pen vertices, " << fan.size() << " in the wedge, "
          << din << "° to " << dout << "°";
    }
  }
}

// A closed triangle goes the outline's way only when no point lies within the pen of all three
// sides. Equilateral triangles whose corners all stand clear of the other sides' pens, their
// incircles a third of their heights, either side of that (a little narrower and a little wider
// than the pen) look as cairo draws them.
TEST(StrokeCoverage, MatchesCairoOnTrianglesAboutThePensWidth) {
  const StrokePen pen{8, CapsStyle::None, RenderQuality::High};
  for (double height : {9.0, 11.5, 12.2, 16.0}) {
    const double half = height / std::sqrt(3.0);
    const std::vector<Point> points = {
        {48.2 - half, 60.4}, {48.2 + half, 60.4}, {48.2, 60.4 - height}};
    Difference d;
    d.add(ours(points, true, pen), cairoMask(points, true, pen));
    const std::string what = "height " + std::to_string(height) + ", worst " +
                             std::to_string(d.worst) + ", mean " + std::to_string(d.mean());
    EXPECT_LE(d.mean(), 0.5) << what;
    EXPECT_GE(d.within(), 0.995) << what;
  }
}

// Random strokes of every kind, near and far, thin and wide: coverage stays a number in [0, 1]
// (the sink checks it with the rows' order and bounds) and never exceeds the pixels' count.
TEST(StrokeCoverage, StaysWithinBoundsOnRandomStrokes) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  StrokeCoverage strokes;  // one object throughout, as a renderer keeps it
  for (int trial = 0; trial < 300; ++trial) {
    const double spread = trial % 3 == 0 ? 1e6 : trial % 3 == 1 ? 200 : 30;
    std::vector<Point> points(1 + rng() % 9);
    for (Point& p : points)
      p = {SIDE / 2 + (u(rng) - 0.5) * spread, SIDE / 2 + (u(rng) - 0.5) * spread};
    if (trial % 7 == 0) points.push_back(points[0]);
    if (trial % 5 == 0) points.push_back(points.back());
    const StrokePen pen{std::pow(10.0, u(rng) * 3 - 1.2),
                        rng() % 2 ? CapsStyle::Round : CapsStyle::None,
                        static_cast<RenderQuality>(rng() % 3)};
    const Rect clip{static_cast<int>(rng() % 20), static_cast<int>(rng() % 20), 60, 70};
    MaskSink sink(SIDE, SIDE, clip);
    strokes.cover(points, rng() % 2 == 0, pen, clip, sink);
    EXPECT_LE(sink.delivered, 60.0 * 70 + 1e-3) << "trial " << trial;
  }
}

// One object, as a renderer keeps it, drawing strokes of many widths in turn and more pens than
// it keeps: each stroke comes out as a fresh object draws it.
TEST(StrokeCoverage, AKeptObjectDrawsEachWidthAsAFreshOne) {
  std::vector<double> widths;
  for (int i = 0; i < 40; ++i) widths.push_back(0.3 + i * 0.7);
  // Pens of the most vertices, more of them than are kept: a dot whose edge crosses the picture.
  for (int i = 0; i < 20; ++i) widths.push_back(4e5 + i * 1e4);
  std::mt19937 rng(5);
  StrokeCoverage kept;
  for (int round = 0; round < 3; ++round) {
    std::shuffle(widths.begin(), widths.end(), rng);
    for (const double width : widths) {
      const StrokePen pen{width, CapsStyle::Round, RenderQuality::High};
      const std::vector<Point> points =
          width > 100 ? std::vector<Point>{{48.3 + width / 2 - 20, 47.9}}
                      : std::vector<Point>{{20.2, 30.1}, {70.4, 52.3}, {30.7, 75.6}};
      MaskSink sink(SIDE, SIDE);
      kept.cover(points, false, pen, {0, 0, SIDE, SIDE}, sink);
      const MaskSink fresh = ours(points, false, pen);
      ASSERT_GT(fresh.total(), 0) << "width " << width;
      EXPECT_EQ(sink.mask, fresh.mask) << "width " << width << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace vexelon
