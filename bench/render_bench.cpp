// Preview renders of every style with 6000 sites on a 1024 × 768 picture (a preview must keep up
// with editing by finger), and the final render at the photo's full size.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "PhotoScene.h"
#include "platform/base/ThreadPool.h"
#include "renderers/FinalRender.h"

namespace vexelon {
namespace {

using bench::fail;
using bench::Scene;
using bench::scene;

RenderQuality applyStyle(Dizor& d, int index) {
  return bench::applyStyle(d, index).previewQuality;
}

void BM_PreviewRender(benchmark::State& state) {
  Dizor& d = scene().dizor;
  const auto index = static_cast<int>(state.range(0));
  const RenderQuality quality = applyStyle(d, index);
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.render(d.bitmapData, d.originalScreenSizeBmd, quality, 1).ok());
    benchmark::DoNotOptimize(d.bitmapData.pixels().data());
  }
  std::string name(RenderStyleCatalogue::baseStyles()[static_cast<size_t>(index)].name);
  for (char& c : name) c = c == '\n' ? ' ' : c;
  state.SetLabel(name);
  state.counters["triangles"] = static_cast<double>(Dizor::getTriangles().size());
}
BENCHMARK(BM_PreviewRender)
    ->DenseRange(0, RenderStyleCatalogue::NUM_STYLES - 1)
    ->Unit(benchmark::kMillisecond);

// The pool of `threads` threads (0: the shared one, every core), made once for every benchmark.
ThreadPool& poolOf(int threads) {
  static std::map<int, std::unique_ptr<ThreadPool>> pools;
  if (threads == 0) return ThreadPool::shared();
  auto& pool = pools[threads];
  if (!pool) pool = std::make_unique<ThreadPool>(threads);
  return *pool;
}

// The app's preview: BM_PreviewRender cut into bands on a pool. Arguments: the style's index,
// the threads (0: all).
void BM_PreviewRenderBands(benchmark::State& state) {
  Dizor& d = scene().dizor;
  const RenderQuality quality = applyStyle(d, static_cast<int>(state.range(0)));
  const BandLayout layout{.pool = &poolOf(static_cast<int>(state.range(1)))};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        previewRender(d, d.bitmapData, d.originalScreenSizeBmd, quality, layout).ok());
    benchmark::DoNotOptimize(d.bitmapData.pixels().data());
  }
  state.counters["threads"] = layout.pool->threads();
}
BENCHMARK(BM_PreviewRenderBands)
    ->ArgsProduct({{0, 4, 13, 19, 22}, {1, 2, 4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: the style's index, the threads (0: all).
void BM_FinalRender(benchmark::State& state) {
  Scene& s = scene();
  (void)applyStyle(s.dizor, static_cast<int>(state.range(0)));
  const BandLayout layout{.pool = &poolOf(static_cast<int>(state.range(1)))};
  BitmapData dst;
  for (auto _ : state) {
    if (Status r = finalRenderInto(s.dizor, s.photo, s.scaleToOriginal, dst, layout); !r) {
      fail(r.error().message);
    }
    benchmark::DoNotOptimize(dst.pixels().data());
  }
  state.counters["threads"] = layout.pool->threads();
}
BENCHMARK(BM_FinalRender)
    ->ArgsProduct({{0, 12, 22}, {1, 2, 4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bands of BM_FinalRender (two for each thread) handed to a sink that keeps nothing: against
// it, what copying each band into the one target costs.
void BM_FinalRenderBands(benchmark::State& state) {
  Scene& s = scene();
  (void)applyStyle(s.dizor, static_cast<int>(state.range(0)));
  ThreadPool& pool = poolOf(static_cast<int>(state.range(1)));
  const int bands = 2 * pool.threads();
  const BandLayout layout{.pool = &pool, .bandRows = (s.photo.height() + bands - 1) / bands};
  for (auto _ : state) {
    const Status r = finalRenderBands(
        s.dizor, s.photo, s.scaleToOriginal,
        [](const BitmapData& band, int) {
          benchmark::DoNotOptimize(band.pixels().data());
          return Status(Ok{});
        },
        layout);
    if (!r) fail(r.error().message);
  }
  state.counters["threads"] = layout.pool->threads();
}
BENCHMARK(BM_FinalRenderBands)
    ->ArgsProduct({{0, 12, 22}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vexelon
