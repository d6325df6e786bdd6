// One generator press as the shell runs it (clear, border, generator, the site cap) on a photo
// fitted to a 1024 × 768 screen. Run pinned to one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "camera/PhotoReader.h"
#include "engine/Dizor.h"
#include "generators/GeneratorCatalogue.h"
#include "platform/base/Random.h"

namespace vexelon {
namespace {

const std::string PHOTO = "/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg";

// One engine for every benchmark: eating the photo is not what is measured.
Dizor* engine(benchmark::State& state) {
  // Both statics outlive the call. `tried` is set before the read, so a failure is not repeated
  // for each benchmark; `d` then stays null and every later call skips its benchmark too.
  static std::unique_ptr<Dizor> d;
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto photo = readPhotoFile(PHOTO);
    if (photo) {
      auto e = std::make_unique<Dizor>();
      // The engine is kept only if it accepted the photo, so a non-null `d` means a picture is
      // loaded. A failed eat ends in the same skip message as a failed read.
      if (e->eat(photo->picture, 1024, 768)) d = std::move(e);
    }
  }
  if (!d) state.SkipWithError(("cannot read " + PHOTO).c_str());
  return d.get();
}

// The callers differ only in the generator they pass. Seeding at the start gives each run the same
// random sequence, whichever benchmarks ran before it; the iterations then move on along that
// sequence.
template <typename Generator>
void run(benchmark::State& state, Generator generate) {
  Dizor* d = engine(state);
  if (d == nullptr) return;
  Random::seed(2024);
  for (auto _ : state) {
    // The engine is shared, so sites left by the previous pass or benchmark must go first. The cap
    // comes last because it has to see the border and the generated sites together.
    d->clearSites();
    d->addBounds();
    generate(*d);
    d->capSites(GeneratorCatalogue::SITE_CAP);
    benchmark::DoNotOptimize(d->sites().data());
  }
  // This is the count after the last pass only; with a generator that draws random sizes it can
  // depend on how many passes were made.
  state.counters["sites"] = d->numSites();
}

void BM_cannyEdges(benchmark::State& s) {
  run(s, [](Dizor& d) { d.generatorCannyEdges(); });
}
void BM_cannyEdgesSquared(benchmark::State& s) {
  run(s, [&](Dizor& d) { d.generatorCannyEdgesSquared(static_cast<int>(s.range(0))); });
}
void BM_isolines(benchmark::State& s) {
  run(s, [&](Dizor& d) { d.generatorIsolines(static_cast<int>(s.range(0))); });
}
void BM_fractalDiv(benchmark::State& s) {
  run(s, [](Dizor& d) { d.generatorFractalDiv(); });
}
void BM_thresholdScan(benchmark::State& s) {
  // The argument is in sixteenths, because benchmark arguments are integers: 1, 9 and 16 become
  // 0.0625, 0.5625 and 1.
  run(s, [&](Dizor& d) { d.generatorThresholdScan(static_cast<double>(s.range(0)) / 16); });
}
void BM_compositionCircles(benchmark::State& s) {
  run(s, [](Dizor& d) {
    // Two separate statements fix the order of the draws, which would be unspecified if both were
    // written as call arguments. A draw of 0.5 gives 24 circles, or 96 slices; each pass draws
    // anew, so the time is a mean over different sizes.
    const auto circles = static_cast<int>(16 + 16 * Random::next());
    const auto slices = static_cast<int>(64 + 64 * Random::next());
    d.generatorCompositionCircles(circles, slices);
  });
}
void BM_compositionRandom(benchmark::State& s) {
  run(s, [](Dizor& d) {
    // The count is drawn again in each pass: 0.5 gives 64 + 512 = 576.
    d.generatorCompositionRandom(static_cast<uint32_t>(64 + 1024 * Random::next()));
  });
}
void BM_compositionLinesV(benchmark::State& s) {
  run(s, [](Dizor& d) { d.generatorCompositionLinesV(24, 72, 0, 0); });
}
void BM_compositionLinesH(benchmark::State& s) {
  run(s, [](Dizor& d) { d.generatorCompositionLinesH(24, 72, 0, 0); });
}
// Far more sites than the cap: the thinning and the record reclaiming are in the measurement.
void BM_compositionRandomThinned(benchmark::State& s) {
  run(s, [](Dizor& d) { d.generatorCompositionRandom(40000); });
}

BENCHMARK(BM_cannyEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cannyEdgesSquared)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_isolines)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fractalDiv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_thresholdScan)->Arg(1)->Arg(9)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compositionCircles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compositionRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compositionLinesV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compositionLinesH)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compositionRandomThinned)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
