// Fitting a 12-megapixel photo to a 1024 × 768 screen: scaling, colour buffer, blur, halving,
// grayscale and Otsu's threshold.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Dizor.h"
#include "platform/File.h"
#include "platform/raster/ImageDecoder.h"

namespace {

const char* const PHOTO = "/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg";  // 4272 × 2848

void BM_Eat12Megapixels(benchmark::State& state) {
  auto bytes = vexelon::readFile(PHOTO);
  // A missing or unreadable photo skips this benchmark with the message and lets the others run;
  // returning here keeps the loop from being entered.
  if (!bytes) {
    state.SkipWithError(bytes.error().message.c_str());
    return;
  }
  auto photo = vexelon::decodeImage(*bytes);
  if (!photo) {
    state.SkipWithError(photo.error().message.c_str());
    return;
  }
  vexelon::Dizor dizor;
  for (auto _ : state) {
    auto s = dizor.eat(*photo, 1024, 768);
    benchmark::DoNotOptimize(s);
  }
  // The cast comes first so that the product is formed in double: 4272 × 2848 / 1e6 gives about
  // 12.17.
  state.counters["megapixels"] = static_cast<double>(photo->width()) * photo->height() / 1e6;
}
BENCHMARK(BM_Eat12Megapixels)->Unit(benchmark::kMillisecond);

}  // namespace
