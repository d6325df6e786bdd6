// The sweep over what a generator leaves (6000 sites), over a long drawing session and over a
// million sites.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "engine/Dizor.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {
namespace {

// The screen-size picture; a million sites get a picture with room for them (one in three
// pixels), the others the screen the generators run on.
int pictureWidth(int count) {
  return count > 200000 ? 2048 : 1024;
}
int pictureHeight(int count) {
  return count > 200000 ? 1536 : 768;
}

void fill(Dizor& d, int count, int W, int H) {
  d.addSite(0, 0);
  d.addSite(W - 1, H - 1);
  d.addSite(W - 1, 0);
  d.addSite(0, H - 1);
  std::set<std::pair<int, int>> seen = {{0, 0}, {W - 1, H - 1}, {W - 1, 0}, {0, H - 1}};
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> rx(0, W - 1);
  std::uniform_int_distribution<int> ry(0, H - 1);
  for (int placed = 0; placed < count;) {
    const std::pair<int, int> p{rx(rng), ry(rng)};
    if (!seen.insert(p).second) continue;
    d.addSite(p.first, p.second);
    ++placed;
  }
}

template <bool FROM_LEFT_END>
void runSweep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int W = pictureWidth(count);
  const int H = pictureHeight(count);
  auto photo = BitmapData::create(W, H, false, 0x000000);
  if (!photo) {
    state.SkipWithError(photo.error().message.c_str());
    return;
  }
  Dizor d;
  if (!d.eat(*photo, W, H)) {
    state.SkipWithError("eat failed");
    return;
  }
  fill(d, count, W, H);
  d.triangulize();  // warms the pools; later runs allocate nothing
  for (auto _ : state) {
    if constexpr (FROM_LEFT_END) {
      d.triangulizeFromLeftEnd();
    } else {
      d.triangulize();
    }
    benchmark::DoNotOptimize(Dizor::getTriangles().data());
  }
  state.counters["triangles"] = static_cast<double>(Dizor::getTriangles().size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_triangulize(benchmark::State& state) {
  runSweep<false>(state);
}
BENCHMARK(BM_triangulize)->Arg(6000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The reference in the same run: every site event searches the beach line from its left end.
void BM_triangulizeFromLeftEnd(benchmark::State& state) {
  runSweep<true>(state);
}
BENCHMARK(BM_triangulizeFromLeftEnd)->Arg(6000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
