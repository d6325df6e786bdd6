// Decoding a 12-megapixel photo and fitting it to a 1024 × 768 screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageEncoder.h"
#include "ui/PhotoThumbnail.h"

namespace vexelon {
namespace {

// 4272 × 2848 (12.2 megapixels), from the lomiri wallpapers package.
const char* const PHOTO = "/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg";

// The file is read on the first call and kept for the whole run, since a function-local static is
// initialised once; later calls return the same vector. A failed read prints its message and ends
// the process with status 1, so callers need no check.
const std::vector<uint8_t>& photoBytes() {
  static const std::vector<uint8_t> bytes = [] {
    Result<std::vector<uint8_t>> r = readFile(PHOTO);
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().message.c_str());
      std::exit(1);
    }
    return std::move(r).value();
  }();
  return bytes;
}

// Decoded once from photoBytes() and shared as const by the benchmarks below. They call it before
// their timed loops, so whichever runs first pays for the decode in its setup and not in its
// result.
const BitmapData& photo() {
  static const BitmapData bmp = [] {
    Result<BitmapData> r = decodeImage(photoBytes());
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().message.c_str());
      std::exit(1);
    }
    return std::move(r).value();
  }();
  return bmp;
}

// The bytes are in memory before the loop starts, so disk reading is not timed. The result is
// created and destroyed inside the loop, so releasing the picture is part of the time.
void BM_DecodeJpeg12MP(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = photoBytes();
  for (auto _ : state) {
    Result<BitmapData> r = decodeImage(bytes);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecodeJpeg12MP)->Unit(benchmark::kMillisecond);

// A thumbnail of the picker's cells at 1280 × 800: 204 pixels inside the cell's inset.
constexpr int THUMBNAIL_BOX = 204;

// The wallpaper is progressive, as pictures from the web often are; a camera writes baseline
// files, where the scaled decode saves far more. The same pixels, baseline, quality 92.
const std::vector<uint8_t>& baselineBytes() {
  // Building this pulls in photo(), which pulls in photoBytes(): each static is made on demand, so
  // the order in which benchmarks run does not matter.
  static const std::vector<uint8_t> bytes = [] {
    Result<std::vector<uint8_t>> r = encodeJpeg(photo(), 92);
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().message.c_str());
      std::exit(1);
    }
    return std::move(r).value();
  }();
  return bytes;
}

// Argument 0 picks the file as it is on disk, any other value the re-encoded copy. Callers fetch
// the bytes ahead of the loop, which keeps the one-time encode out of the timing.
const std::vector<uint8_t>& benchBytes(const benchmark::State& state) {
  return state.range(0) == 0 ? photoBytes() : baselineBytes();
}

void BM_DecodeJpeg12MPThenReduceToThumbnail(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = benchBytes(state);
  for (auto _ : state) {
    Result<BitmapData> full = decodeImage(bytes);
    // One factor serves both axes, so the proportions stay. For 4272 × 2848, k is 204 / 4272,
    // about 0.0478, and the height is 2848 × k = 136; the added 0.5 rounds to nearest, because the
    // cast alone cuts the fraction off.
    const double k = static_cast<double>(THUMBNAIL_BOX) / full->width();
    BitmapData small =
        BitmapData::create(THUMBNAIL_BOX, static_cast<int>(full->height() * k + 0.5), false, 0)
            .value();
    Matrix m;
    m.scale(k, k);
    small.draw(*full, m, nullptr, true);
    benchmark::DoNotOptimize(small);
  }
}
BENCHMARK(BM_DecodeJpeg12MPThenReduceToThumbnail)
    ->ArgName("baseline")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg12MPAtLeastThumbnail(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = benchBytes(state);
  for (auto _ : state) {
    // The product runs from left to right: 204 × 2 = 408, then 408 / 3 = 136, the height that the
    // full decode above arrives at for this 3:2 photo. Writing 2 / 3 first would give 0 in integer
    // arithmetic.
    Result<BitmapData> r = decodeImageAtLeast(bytes, THUMBNAIL_BOX, THUMBNAIL_BOX * 2 / 3);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecodeJpeg12MPAtLeastThumbnail)
    ->ArgName("baseline")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The picker's whole job for one cell: EXIF, scaled decode, reduction.
void BM_PhotoThumbnail12MP(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = benchBytes(state);
  for (auto _ : state) {
    // Unlike the two benchmarks above, this passes a square box, 204 × 204, whatever the shape of
    // the photo.
    Result<BitmapData> r = makePhotoThumbnail(bytes, THUMBNAIL_BOX, THUMBNAIL_BOX);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PhotoThumbnail12MP)
    ->ArgName("baseline")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_DrawSmoothTo1024x768(benchmark::State& state) {
  const BitmapData& src = photo();
  const double s = 1024.0 / src.width();
  // The width is fixed and the height follows the photo: 2848 × 1024 / 4272 is about 682.7, which
  // rounds to 683 rows and not 768. The target is allocated once, so the loop times drawing alone.
  BitmapData dst =
      BitmapData::create(1024, static_cast<int>(src.height() * s + 0.5), false, 0).value();
  Matrix m;
  m.scale(s, s);
  for (auto _ : state) {
    dst.draw(src, m, nullptr, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawSmoothTo1024x768)->Unit(benchmark::kMillisecond);

void BM_DrawRotatedSmoothTo1024x768(benchmark::State& state) {
  const BitmapData& src = photo();
  const double s = 1024.0 / src.width();
  // This target has all 768 rows, against 683 in the unrotated benchmark, so the two times do not
  // cover equal areas.
  BitmapData dst = BitmapData::create(1024, 768, false, 0).value();
  Matrix m;
  m.scale(s, s);
  m.rotate(0.1);
  for (auto _ : state) {
    dst.draw(src, m, nullptr, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawRotatedSmoothTo1024x768)->Unit(benchmark::kMillisecond);

void BM_BoxBlur1024x768(benchmark::State& state) {
  // The reduced photo is prepared once, outside the timing. Source and target are separate
  // bitmaps, so every pass blurs the same sharp input and not the result of the pass before.
  BitmapData src = BitmapData::create(1024, 768, false, 0).value();
  Matrix m;
  m.scale(1024.0 / photo().width(), 1024.0 / photo().width());
  src.draw(photo(), m, nullptr, true);
  BitmapData dst = BitmapData::create(1024, 768, false, 0).value();
  for (auto _ : state) {
    dst.applyBoxBlur(src, 2, 2, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BoxBlur1024x768)->Unit(benchmark::kMillisecond);

void BM_Eat12MPInto1024x768(benchmark::State& state) {
  const BitmapData& src = photo();
  // One engine takes the photo again and again, so every pass but the first runs on an engine that
  // has already eaten a picture.
  Dizor dizor;
  for (auto _ : state) {
    Result<double> r = dizor.eat(src, 1024, 768);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Eat12MPInto1024x768)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon

namespace vexelon {
namespace {

void BM_Convolution5x5At1024x768(benchmark::State& state) {
  BitmapData src = BitmapData::create(1024, 768, false, 0).value();
  Matrix m;
  m.scale(1024.0 / photo().width(), 1024.0 / photo().width());
  src.draw(photo(), m, nullptr, true);
  BitmapData dst = BitmapData::create(1024, 768, false, 0).value();
  // The parentheses matter: (25, 1) makes 25 weights of 1, one for each cell of the 5 × 5 kernel,
  // while braces would make a vector of two values, 25 and 1.
  ConvolutionKernel k{5, 5, std::vector<double>(25, 1), 25, 0};
  for (auto _ : state) {
    dst.applyConvolution(src, k);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Convolution5x5At1024x768)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
