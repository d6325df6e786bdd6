// The triangle layer of a preview and of a final render: 6000 sites (about 12 000 triangles) on
// a 1024 × 768 picture, drawn as the plain style draws them, at each quality. The rasteriser
// alone is measured against cairo (the tests' reference) on the same scenes: the mosaic, the
// mosaic with 0.5-pixel outlines, and the mosaic with its incircles. And the outline of those
// triangles alone, stroked by our stroke coverage and by cairo.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "platform/raster/BitmapData.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/Rasterizer.h"
#include "platform/vector/StrokeCoverage.h"
#include "renderers/Renderer.h"
#include "support/CairoScenePainter.h"

namespace vexelon {
namespace {

constexpr int W = 1024;
constexpr int H = 768;
constexpr int SITES = 6000;

// A photo-like picture: smooth colour ramps with noise, so that neighbouring triangles differ.
BitmapData photo() {
  auto b = BitmapData::create(W, H, false, 0);
  std::mt19937 rng(11);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const auto n = static_cast<uint32_t>(rng() % 24);
      const uint32_t r = (x * 255 / W + n) & 0xFF;
      const uint32_t g = (y * 255 / H + n) & 0xFF;
      const uint32_t bl = ((x + y) * 255 / (W + H) + n) & 0xFF;
      b->setPixel32(x, y, 0xFF000000U | r << 16 | g << 8 | bl);
    }
  }
  return std::move(b).value();
}

struct Scene {
  Dizor dizor;
  BitmapData target;
  Scene(int tw, int th) {
    (void)dizor.eat(photo(), W, H);
    std::set<std::pair<int, int>> seen = {{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}};
    for (const auto& [x, y] : seen) dizor.addSite(x, y);
    std::mt19937 rng(2024);
    while (seen.size() < SITES + 4) {
      const std::pair<int, int> p{static_cast<int>(rng() % W), static_cast<int>(rng() % H)};
      if (seen.insert(p).second) dizor.addSite(p.first, p.second);
    }
    dizor.triangulize();
    target = std::move(BitmapData::create(tw, th, false, 0xFF000000)).value();
  }
};

enum class Kind { Mosaic, Outlined, Incircles };

void record(Graphics& g, Scene& s, int scale, Kind kind) {
  g.clear();
  // The monochrome outline: set before the fills, so every triangle is stroked with them.
  if (kind == Kind::Outlined) {
    g.lineStyle(0.5 * scale, 0x000000, 0.25, false, LineScaleMode::None, CapsStyle::None);
  }
  g.drawGraphicsData(s.dizor.gdata());
  if (kind == Kind::Incircles) Renderer::drawTriangleIncircles(g, Dizor::getTriangles(), 1);
  g.endFill();
}

void run(benchmark::State& state, Scene& s, int scale, Kind kind, bool cairo = false) {
  RasterOptions o;
  o.quality = static_cast<RenderQuality>(state.range(0));
  o.transform.scale(scale, scale);
  Graphics g;
  record(g, s, scale, kind);
  for (auto _ : state) {
    const Status r = cairo ? testing::cairoRasterize(g, s.target, o) : rasterize(g, s.target, o);
    if (!r) state.SkipWithError("rasterize failed");
    benchmark::DoNotOptimize(s.target.pixels().data());
  }
  state.counters["triangles"] = static_cast<double>(Dizor::getTriangles().size());
}

Scene& preview() {
  static Scene s(W, H);
  return s;
}

// The final render of a 12-megapixel photo: the same triangles scaled by 4.
Scene& finalRender() {
  static Scene s(W * 4, H * 4);
  return s;
}

void BM_plain(benchmark::State& state) {
  run(state, preview(), 1, Kind::Mosaic);
}
void BM_plainOutlined(benchmark::State& state) {
  run(state, preview(), 1, Kind::Outlined);
}
void BM_plainIncircles(benchmark::State& state) {
  run(state, preview(), 1, Kind::Incircles);
}
void BM_plainFinalX4(benchmark::State& state) {
  run(state, finalRender(), 4, Kind::Mosaic);
}
void BM_cairoPlain(benchmark::State& state) {
  run(state, preview(), 1, Kind::Mosaic, true);
}
void BM_cairoPlainOutlined(benchmark::State& state) {
  run(state, preview(), 1, Kind::Outlined, true);
}
void BM_cairoPlainIncircles(benchmark::State& state) {
  run(state, preview(), 1, Kind::Incircles, true);
}

// The triangulation's edges, each once (about 18 000), or its triangles as polylines: closed,
// or open and back at their start.
std::vector<std::vector<Point>> outline(bool triangles, bool back = false) {
  preview();  // triangulates
  std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> edges;
  std::vector<std::vector<Point>> paths;
  for (const Triangle* t : Dizor::getTriangles()) {
    const std::array<Site*, 3> v = {t->sa, t->sb, t->sc};
    if (triangles) {
      paths.push_back({{1.0 * v[0]->x, 1.0 * v[0]->y},
                       {1.0 * v[1]->x, 1.0 * v[1]->y},
                       {1.0 * v[2]->x, 1.0 * v[2]->y}});
      if (back) paths.back().push_back(paths.back()[0]);
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      std::pair<int, int> a{v[k]->x, v[k]->y};
      std::pair<int, int> b{v[(k + 1) % 3]->x, v[(k + 1) % 3]->y};
      if (b < a) std::swap(a, b);
      if (edges.insert({a, b}).second) {
        paths.push_back({{1.0 * a.first, 1.0 * a.second}, {1.0 * b.first, 1.0 * b.second}});
      }
    }
  }
  return paths;
}

// Lays each stroke over an 8-bit mask, as a layer's strokes cover one another: cairo's work
// includes the same.
class MaskOver final : public CoverageSink {
 public:
  explicit MaskOver(std::vector<uint8_t>& m) : _mask(m) {}
  MaskOver(const MaskOver&) = delete;
  MaskOver& operator=(const MaskOver&) = delete;
  virtual ~MaskOver() = default;
  void row(int y, int x, int count, const float* coverage) override {
    uint8_t* p = &_mask[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    for (int i = 0; i < count; ++i) {
      p[i] = static_cast<uint8_t>(p[i] + coverage[i] * (255 - p[i]) + 0.5f);
    }
  }

 private:
  std::vector<uint8_t>& _mask;
};

// Takes the coverage and does nothing with it: the stroke coverage's own cost.
class Discard final : public CoverageSink {
 public:
  Discard() = default;
  Discard(const Discard&) = delete;
  Discard& operator=(const Discard&) = delete;
  virtual ~Discard() = default;
  void row(int, int, int count, const float* coverage) override {
    benchmark::DoNotOptimize(coverage[count - 1]);
  }
};

void strokeOutline(benchmark::State& state, bool triangles, bool composite = true,
                   bool back = false) {
  const std::vector<std::vector<Point>> paths = outline(triangles, back);
  const bool closed = triangles && !back;
  std::vector<uint8_t> mask(static_cast<size_t>(W) * H);
  MaskOver over(mask);
  Discard discard;
  CoverageSink& sink = composite ? static_cast<CoverageSink&>(over) : discard;
  StrokeCoverage strokes;
  const StrokePen pen{0.5, CapsStyle::None, RenderQuality::High};
  const size_t segments = paths.size() * (triangles ? 3 : 1);
  for (auto _ : state) {
    std::fill(mask.begin(), mask.end(), 0);
    for (const auto& p : paths) strokes.cover(p, closed, pen, {0, 0, W, H}, sink);
    benchmark::DoNotOptimize(mask.data());
  }
  state.counters["segments"] = static_cast<double>(segments);
}

// The same outline as one cairo path, stroked into an 8-bit mask as the painter strokes.
void strokeOutlineCairo(benchmark::State& state, bool triangles) {
  const std::vector<std::vector<Point>> paths = outline(triangles);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, W);
  std::vector<uint8_t> mask(static_cast<size_t>(stride) * H);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8, W, H, stride);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr, 0.5);
  for (auto _ : state) {
    std::fill(mask.begin(), mask.end(), 0);
    cairo_new_path(cr);
    for (const auto& p : paths) {
      cairo_move_to(cr, p[0].x, p[0].y);
      for (size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x, p[i].y);
      if (triangles) cairo_close_path(cr);
    }
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(mask.data());
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_strokeOutline(benchmark::State& state) {
  strokeOutline(state, false);
}
void BM_strokeOutlineCoverageOnly(benchmark::State& state) {
  strokeOutline(state, false, false);
}
void BM_strokeOutlineCairo(benchmark::State& state) {
  strokeOutlineCairo(state, false);
}
void BM_strokeTriangles(benchmark::State& state) {
  strokeOutline(state, true);
}
void BM_strokeTrianglesBack(benchmark::State& state) {
  strokeOutline(state, true, true, true);
}
void BM_strokeTrianglesCairo(benchmark::State& state) {
  strokeOutlineCairo(state, true);
}

// Arguments: 0 low, 1 medium, 2 high.
BENCHMARK(BM_plain)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cairoPlain)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainOutlined)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cairoPlainOutlined)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainIncircles)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cairoPlainIncircles)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainFinalX4)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_strokeOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strokeOutlineCoverageOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strokeOutlineCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strokeTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strokeTrianglesBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strokeTrianglesCairo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
