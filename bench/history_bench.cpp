// Undo and redo of the edits that change the most and the least of the artwork at 6000 sites: a
// generator press (every site and every stamp replaced) and a 200-site pen stroke, each timed on
// its own (the other runs outside the timing); the preview render that follows each is not
// included.
#include <benchmark/benchmark.h>

#include <functional>

#include "PhotoScene.h"
#include "engine/EditHistory.h"

namespace vexelon::bench {
namespace {

struct NoAside {
  bool operator==(const NoAside&) const = default;
};

void undoRedo(benchmark::State& state, const std::function<void(Dizor&)>& edit, bool timeUndo) {
  Dizor& d = scene().dizor;
  EditHistory<NoAside> history;
  history.reset(d, {});
  edit(d);
  if (!history.record(d, {})) fail("the edit changed nothing");
  for (auto _ : state) {
    if (!timeUndo) state.PauseTiming();
    history.undo(d);
    if (!timeUndo) state.ResumeTiming();
    if (timeUndo) state.PauseTiming();
    history.redo(d);
    if (timeUndo) state.ResumeTiming();
  }
  state.counters["sites"] = d.numSites();
  state.counters["step_KiB"] = static_cast<double>(history.bytes()) / 1024;
  // Back as it was for the next benchmark.
  history.undo(d);
  d.triangulize();
}

void generatorPress(Dizor& d) {
  d.generatorCompositionRandom(SITES);
  d.capSites(SITES);
}

void stroke200(Dizor& d) {
  int drawn = 0;
  for (int i = 0; drawn < 200 && i < 4000; ++i)
    drawn += d.drawSite(100 + i % 800, 100 + (i * 37) % 500);
}

void BM_UndoGeneratorPress(benchmark::State& state) {
  undoRedo(state, generatorPress, true);
}
BENCHMARK(BM_UndoGeneratorPress)->Unit(benchmark::kMillisecond);

void BM_RedoGeneratorPress(benchmark::State& state) {
  undoRedo(state, generatorPress, false);
}
BENCHMARK(BM_RedoGeneratorPress)->Unit(benchmark::kMillisecond);

void BM_UndoStroke200(benchmark::State& state) {
  undoRedo(state, stroke200, true);
}
BENCHMARK(BM_UndoStroke200)->Unit(benchmark::kMillisecond);

void BM_RedoStroke200(benchmark::State& state) {
  undoRedo(state, stroke200, false);
}
BENCHMARK(BM_RedoStroke200)->Unit(benchmark::kMillisecond);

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

void BM_RecordStroke200(benchmark::State& state) {
  Dizor& d = scene().dizor;
  EditHistory<NoAside> history;
  history.reset(d, {});
  for (auto _ : state) {
    state.PauseTiming();
    stroke200(d);
    state.ResumeTiming();
    history.record(d, {});
    state.PauseTiming();
    history.undo(d);
    state.ResumeTiming();
  }
  d.triangulize();
}
BENCHMARK(BM_RecordStroke200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon::bench
