// The sweep over what a generator leaves (6000 sites) and over a long drawing session.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "engine/Dizor.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {
namespace {

constexpr int W = 1024;
constexpr int H = 768;

void fill(Dizor& d, int count) {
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

void BM_triangulize(benchmark::State& state) {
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
  fill(d, static_cast<int>(state.range(0)));
  d.triangulize();  // warms the pools; later runs allocate nothing
  for (auto _ : state) {
    d.triangulize();
    benchmark::DoNotOptimize(Dizor::getTriangles().data());
  }
  state.counters["triangles"] = static_cast<double>(Dizor::getTriangles().size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_triangulize)->Arg(6000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
