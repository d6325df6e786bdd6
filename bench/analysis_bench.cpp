// The image analyses over the half-size grayscale of a real photo, as a 1024 × 768 screen makes
// it (512 × 384), alone and with the engine's mapping of their result into sites.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "generators/CannyEdgeFastGenerator.h"
#include "generators/FractalDivGenerator.h"
#include "generators/IsolineGenerator.h"
#include "generators/ThresholdGenerator.h"
#include "platform/base/File.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"

namespace vexelon {
namespace {

// 4272 × 2848, from the lomiri wallpapers package.
const char* const PHOTO = "/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg";

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

// An engine that has eaten the photo for a 1024 × 768 screen.
Dizor& engine() {
  static Dizor dizor;
  static const bool ready = [] {
    Result<std::vector<uint8_t>> bytes = readFile(PHOTO);
    if (!bytes) fail(bytes.error().message);
    Result<BitmapData> photo = decodeImage(*bytes);
    if (!photo) fail(photo.error().message);
    if (Result<double> s = dizor.eat(*photo, 1024, 768); !s) fail(s.error().message);
    return true;
  }();
  (void)ready;
  return dizor;
}

const BitmapData& grayscale() {
  return engine().grayscale();
}

void BM_CannyEdgeFast(benchmark::State& state) {
  const BitmapData& src = grayscale();
  std::vector<uint32_t> dst;
  CannyEdgeFastGenerator canny;
  for (auto _ : state) {
    canny.apply(src, dst);
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["pixels"] = static_cast<double>(dst.size());
}
BENCHMARK(BM_CannyEdgeFast)->Unit(benchmark::kMillisecond);

void BM_ThresholdMap(benchmark::State& state) {
  const BitmapData& src = grayscale();
  const uint32_t t = engine().otsuThreshold();
  Generator scratch;
  for (auto _ : state) benchmark::DoNotOptimize(ThresholdGenerator::apply(src, t, scratch));
}
BENCHMARK(BM_ThresholdMap)->Unit(benchmark::kMillisecond);

void BM_IsolineMap(benchmark::State& state) {
  const BitmapData& src = grayscale();
  Generator scratch;
  for (auto _ : state) benchmark::DoNotOptimize(IsolineGenerator::apply(src, 4, scratch));
}
BENCHMARK(BM_IsolineMap)->Unit(benchmark::kMillisecond);

void BM_FractalDiv(benchmark::State& state) {
  const BitmapData& src = grayscale();
  Generator scratch;
  for (auto _ : state) benchmark::DoNotOptimize(FractalDivGenerator::apply(src, scratch));
}
BENCHMARK(BM_FractalDiv)->Unit(benchmark::kMillisecond);

// What picking the edge generator costs the engine: clearing, detecting and placing the sites.
void BM_EngineCannyEdges(benchmark::State& state) {
  Dizor& d = engine();
  for (auto _ : state) {
    d.clearSites();
    d.generatorCannyEdges();
  }
  state.counters["sites"] = d.numSites();
}
BENCHMARK(BM_EngineCannyEdges)->Unit(benchmark::kMillisecond);

void BM_EngineFractalDiv(benchmark::State& state) {
  Dizor& d = engine();
  for (auto _ : state) {
    d.clearSites();
    d.generatorFractalDiv();
  }
  state.counters["sites"] = d.numSites();
}
BENCHMARK(BM_EngineFractalDiv)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
