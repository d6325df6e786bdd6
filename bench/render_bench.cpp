// Preview renders of every style with 6000 sites on a 1024 × 768 picture (a preview must keep up
// with editing by finger), and the final render at the photo's full size.
#include <benchmark/benchmark.h>

#include <string>

#include "PhotoScene.h"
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

void BM_FinalRender(benchmark::State& state) {
  Scene& s = scene();
  (void)applyStyle(s.dizor, static_cast<int>(state.range(0)));
  BitmapData dst;
  for (auto _ : state) {
    if (Status r = finalRenderInto(s.dizor, s.photo, s.scaleToOriginal, dst); !r) {
      fail(r.error().message);
    }
    benchmark::DoNotOptimize(dst.pixels().data());
  }
}
BENCHMARK(BM_FinalRender)->Arg(0)->Arg(12)->Arg(22)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
