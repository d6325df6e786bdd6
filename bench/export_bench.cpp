// The PDF export of a 12 000-triangle final render: it runs in the share panel's release
// handler, so the user waits for it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "PhotoScene.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/StoredCounter.h"
#include "renderers/FinalRender.h"
#include "renderers/PDFExport.h"

namespace vexelon {
namespace {

using bench::fail;
using bench::scene;

// Style `index` applied and rendered at full size, so the triangles hold the final render's
// widths and colours as when the share panel opens.
std::string prepare(int index) {
  bench::Scene& s = scene();
  const std::string name(bench::applyStyle(s.dizor, index).renderStyleName);
  auto full = finalRender(s.dizor, s.photo, s.scaleToOriginal);
  if (!full) fail(full.error().message);
  return name;
}

void BM_PdfExport(benchmark::State& state) {
  std::string name = prepare(static_cast<int>(state.range(0)));
  const auto folder = std::filesystem::temp_directory_path() / "vexelon-export-bench";
  ::setenv("VEXELON_CONFIG_DIR", folder.c_str(), 1);
  auto store = SettingsStore::open("Vexelon");
  if (!store) fail(store.error().message);
  const StoredCounter counter(*store, PDFExport::COUNTER_KEY, PDFExport::COUNTER_NAME);
  bench::Scene& s = scene();
  size_t bytes = 0;
  for (auto _ : state) {
    auto archive = PDFExport::run(s.dizor, s.photo.width(), s.photo.height(), s.scaleToOriginal,
                                  {name, 0, 0}, counter);
    if (!archive) fail(archive.error().message);
    bytes = archive->zip.size();
  }
  std::filesystem::remove_all(folder);
  for (char& c : name) c = c == '\n' ? ' ' : c;
  state.SetLabel(name);
  state.counters["triangles"] = static_cast<double>(Dizor::getTriangles().size());
  state.counters["archive_kB"] = static_cast<double>(bytes) / 1000;
}
// Plain, outlined, adaptive-width outlines, rounded with dots.
BENCHMARK(BM_PdfExport)->Arg(0)->Arg(3)->Arg(13)->Arg(12)->Unit(benchmark::kMillisecond);

// The parts: drawing the page, writing the PDF, packing it.
void BM_PdfPageOnly(benchmark::State& state) {
  (void)prepare(static_cast<int>(state.range(0)));
  bench::Scene& s = scene();
  for (auto _ : state) {
    auto page = PDFExport::drawPage(s.dizor, s.photo.width(), s.photo.height(), s.scaleToOriginal);
    if (!page) fail(page.error().message);
    auto bytes = page->save();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_PdfPageOnly)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
