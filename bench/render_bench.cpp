// Preview renders of every style with 6000 sites on a 1024 × 768 picture (a preview must keep up
// with editing by finger), and the final render at the photo's full size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Dizor.h"
#include "platform/File.h"
#include "platform/Random.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"
#include "renderers/FinalRender.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon {
namespace {

// 4224 × 3168 (13.4 MP), from the lomiri wallpapers package: on a 1024 × 768 screen its edges
// give the shape-detection generator the full 6000 sites.
const char* const PHOTO = "/usr/share/backgrounds/Dragonfly_by_Bolly.jpg";
constexpr uint32_t SITES = 6000;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

struct Scene {
  Dizor dizor;
  BitmapData photo;
  double scaleToOriginal = 1;
};

Scene& scene() {
  static Scene s;
  static const bool ready = [] {
    Result<std::vector<uint8_t>> bytes = readFile(PHOTO);
    if (!bytes) fail(bytes.error().message);
    Result<BitmapData> photo = decodeImage(*bytes);
    if (!photo) fail(photo.error().message);
    s.photo = std::move(photo).value();
    Result<double> scale = s.dizor.eat(s.photo, 1024, 768);
    if (!scale) fail(scale.error().message);
    s.scaleToOriginal = 1 / *scale;
    Random::seed(1);
    s.dizor.addBounds();
    s.dizor.generatorCannyEdges();
    s.dizor.capSites(SITES);
    s.dizor.triangulize();
    return true;
  }();
  (void)ready;
  return s;
}

RenderQuality applyStyle(Dizor& d, int index) {
  RenderStyleState state;
  state.renderStyle = index;
  int dirty = 0;
  return RenderStyleCatalogue::apply(state, d, dirty).previewQuality;
}

void BM_PreviewRender(benchmark::State& state) {
  Dizor& d = scene().dizor;
  const auto index = static_cast<int>(state.range(0));
  const RenderQuality quality = applyStyle(d, index);
  for (auto _ : state) {
    d.render(d.bitmapData, d.originalScreenSizeBmd, quality, 1);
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
