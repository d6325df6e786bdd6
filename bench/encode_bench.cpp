// Saving the full-size picture: PNG and JPEG encodes of 13.4 MP art pictures made by the engine
// (the Dragonfly photo in a plain, an outlined and the gradient style). The PNG encoders are
// libpng at zlib's default level with every filter tried (as the app wrote PNG files before)
// against ours; file sizes go out as counters, since a faster encoder must not make much larger
// files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PhotoScene.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/raster/ImageRowWriter.h"
#include "renderers/FinalRender.h"
#include "support/LibpngEncode.h"

namespace vexelon {
namespace {

using bench::fail;

// Plain fill, flat fill with outlines, gradient fill on black.
const char* const STYLES[] = {"ZOZAZOVOVAD", "STAINED GLASS\nWHITE", "FROZEN"};

const BitmapData& artPicture(int style) {
  static std::map<int, BitmapData> made;
  auto found = made.find(style);
  if (found != made.end()) return found->second;
  bench::Scene& s = bench::scene();
  Result<int> index = RenderStyleCatalogue::find(STYLES[style]);
  if (!index) fail(index.error().message);
  (void)bench::applyStyle(s.dizor, *index);
  auto full = finalRender(s.dizor, s.photo, s.scaleToOriginal);
  if (!full) fail(full.error().message);
  return made.emplace(style, std::move(full).value()).first->second;
}

void label(benchmark::State& state, int style, size_t bytes) {
  std::string name = STYLES[style];
  for (char& c : name) c = c == '\n' ? ' ' : c;
  state.SetLabel(name);
  state.counters["file_kB"] = static_cast<double>(bytes) / 1000;
}

// Arguments: the style; 0 libpng as before, 1 ours.
void BM_EncodePng12MP(benchmark::State& state) {
  const auto style = static_cast<int>(state.range(0));
  const BitmapData& picture = artPicture(style);
  size_t bytes = 0;
  for (auto _ : state) {
    if (state.range(1) == 0) {
      bytes = testing::libpngEncode(picture).size();
      if (bytes == 0) fail("libpng failed");
    } else {
      auto png = encodePng(picture);
      if (!png) fail(png.error().message);
      bytes = png->size();
    }
  }
  label(state, style, bytes);
  state.counters["ours"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_EncodePng12MP)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_EncodeJpeg12MP(benchmark::State& state) {
  const auto style = static_cast<int>(state.range(0));
  const BitmapData& picture = artPicture(style);
  size_t bytes = 0;
  for (auto _ : state) {
    auto jpg = encodeJpeg(picture);
    if (!jpg) fail(jpg.error().message);
    bytes = jpg->size();
  }
  label(state, style, bytes);
}
BENCHMARK(BM_EncodeJpeg12MP)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The row writer in bands of 256 rows into a file, flushed to the disk and put in place: the
// encoders' time plus the file's. Arguments: the style; 0 PNG, 1 JPEG.
void BM_RowWriter12MP(benchmark::State& state) {
  const auto style = static_cast<int>(state.range(0));
  const BitmapData& picture = artPicture(style);
  constexpr int BAND = 256;
  std::vector<BitmapData> bands;
  for (int y = 0; y < picture.height(); y += BAND) {
    auto band = BitmapData::create(picture.width(), std::min(BAND, picture.height() - y), false);
    if (!band) fail(band.error().message);
    band->copyPixels(picture, {0, y, picture.width(), band->height()}, 0, 0);
    bands.push_back(std::move(band).value());
  }
  const auto folder = std::filesystem::temp_directory_path() / "vexelon-encode-bench";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "picture").string();
  const ImageFormat format = state.range(1) == 0 ? ImageFormat::Png : ImageFormat::Jpeg;
  for (auto _ : state) {
    auto w = ImageRowWriter::open(path, format, picture.width(), picture.height(), false, 92,
                                  Existing::Replace);
    if (!w) fail(w.error().message);
    for (const BitmapData& band : bands) {
      if (Status s = (*w)->write(band); !s) fail(s.error().message);
    }
    if (Status s = (*w)->finish(); !s) fail(s.error().message);
  }
  label(state, style, std::filesystem::file_size(path));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RowWriter12MP)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
