// The triangle layer of a preview and of a final render: 6000 sites (about 12 000 triangles) on
// a 1024 × 768 picture, drawn as the plain style draws them, at each quality. The rasteriser
// alone is measured against cairo (the tests' reference) on the same scenes: the mosaic, the
// mosaic with 0.5-pixel outlines, and the mosaic with its incircles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "engine/Dizor.h"
#include "platform/raster/BitmapData.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/Rasterizer.h"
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
    const Status r = cairo ? testing::cairoRasterize(g, s.target, o, false) : rasterize(g, s.target, o);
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

// Arguments: 0 low, 1 medium, 2 high.
BENCHMARK(BM_plain)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cairoPlain)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainOutlined)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cairoPlainOutlined)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainIncircles)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cairoPlainIncircles)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainFinalX4)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vexelon
