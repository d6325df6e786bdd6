// Undo and redo of the edits that change the most and the least of the artwork at 6000 sites: a
// generator press (every site and every stamp replaced) and a 200-site pen stroke. Each timed
// iteration is one undo and one redo; the preview render that follows each is not included.
#include <benchmark/benchmark.h>

#include <functional>

#include "PhotoScene.h"
#include "engine/EditHistory.h"

namespace vexelon::bench {
namespace {

struct NoAside {
  bool operator==(const NoAside&) const = default;
};

void undoRedo(benchmark::State& state, const std::function<void(Dizor&)>& edit) {
  Dizor& d = scene().dizor;
  EditHistory<NoAside> history;
  history.reset(d, {});
  edit(d);
  if (!history.record(d, {})) fail("the edit changed nothing");
  for (auto _ : state) {
    history.undo(d);
    history.redo(d);
  }
  state.counters["sites"] = d.numSites();
  state.counters["step_KiB"] = static_cast<double>(history.bytes()) / 1024;
  // Back as it was for the next benchmark.
  history.undo(d);
  d.triangulize();
}

void BM_UndoRedoGeneratorPress(benchmark::State& state) {
  undoRedo(state, [](Dizor& d) {
    d.generatorCompositionRandom(SITES);
    d.capSites(SITES);
  });
}
BENCHMARK(BM_UndoRedoGeneratorPress)->Unit(benchmark::kMillisecond);

void BM_UndoRedoStroke200(benchmark::State& state) {
  undoRedo(state, [](Dizor& d) {
    int drawn = 0;
    for (int i = 0; drawn < 200 && i < 4000; ++i) {
      drawn += d.drawSite(100 + i % 800, 100 + (i * 37) % 500);
    }
  });
}
BENCHMARK(BM_UndoRedoStroke200)->Unit(benchmark::kMillisecond);

// What the commit after an edit adds: the state taken and compared with the last one.
void BM_RecordGeneratorPress(benchmark::State& state) {
  Dizor& d = scene().dizor;
  EditHistory<NoAside> history;
  for (auto _ : state) {
    state.PauseTiming();
    history.reset(d, {});
    d.generatorCompositionRandom(SITES);
    state.ResumeTiming();
    history.record(d, {});
    state.PauseTiming();
    history.undo(d);
    state.ResumeTiming();
  }
  d.triangulize();
}
BENCHMARK(BM_RecordGeneratorPress)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon::bench
