#include "platform/vector/StrokeCoverage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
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

// Random points anywhere (crossings, sharp turns), or a walk that turns gently.
std::vector<Point> randomPolyline(std::mt19937& rng, bool walk) {
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Point> p;
  if (!walk) {
    const int n = 3 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) p.push_back({12 + u(rng) * (SIDE - 24), 12 + u(rng) * (SIDE - 24)});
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
        for (bool walk : {false, true}) {
          for (int trial = 0; trial < 3; ++trial) {
            const std::vector<Point> points = randomPolyline(rng, walk);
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

}  // namespace
}  // namespace vexelon
