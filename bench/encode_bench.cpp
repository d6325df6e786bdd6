// Saving the full-size picture: PNG and JPEG encodes of 13.4 MP art pictures made by the engine
// (the Dragonfly photo in a plain, an outlined and the gradient style). The PNG encoders are
// libpng at zlib's default level with every filter tried (as the app wrote PNG files before)
// against ours; file sizes go out as counters, since a faster encoder must not make much larger
// files.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PhotoScene.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/raster/ImageRowWriter.h"
#include "renderers/FinalRender.h"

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

// The encoder as it was: libpng's defaults (zlib level 6, the filter tried per row among all).
void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void onFlush(png_structp) {}
bool writeLibpng(std::vector<uint8_t>& out, int width, int height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, onWrite, onFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
std::vector<uint8_t> encodeLibpng(const BitmapData& picture) {
  const auto w = static_cast<size_t>(picture.width());
  std::vector<uint8_t> bytes(w * 3 * static_cast<size_t>(picture.height()));
  size_t o = 0;
  for (const uint32_t p : picture.pixels()) {
    bytes[o++] = static_cast<uint8_t>(p >> 16);
    bytes[o++] = static_cast<uint8_t>(p >> 8);
    bytes[o++] = static_cast<uint8_t>(p);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height()));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + y * w * 3;
  std::vector<uint8_t> out;
  if (!writeLibpng(out, picture.width(), picture.height(), rows.data())) fail("libpng failed");
  return out;
}

// Arguments: the style; 0 libpng as before, 1 ours.
void BM_EncodePng12MP(benchmark::State& state) {
  const auto style = static_cast<int>(state.range(0));
  const BitmapData& picture = artPicture(style);
  size_t bytes = 0;
  for (auto _ : state) {
    if (state.range(1) == 0) {
      bytes = encodeLibpng(picture).size();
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
