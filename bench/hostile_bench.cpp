// How fast hostile inputs are refused: decompression bombs and headers that declare far more
// than their data holds should cost well under 50 ms each, whatever size they declare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera/PhotoReader.h"
#include "cli/SitesJson.h"
#include "platform/base/File.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageEncoder.h"
#include "support/RepeatedScanJpeg.h"

namespace vexelon {
namespace {

// From the gdk-pixbuf-tests package: 64250 x 64250, 22500 x 33300 and 25200 x 33300 pixels.
const std::string PIXBUF = "/usr/libexec/installed-tests/gdk-pixbuf";

std::vector<uint8_t> bytesOf(const std::string& path) {
  Result<std::vector<uint8_t>> r = readFile(path);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().message.c_str());
    std::exit(1);
  }
  return std::move(r).value();
}

void putBigEndian(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Small real files whose headers declare 12000 x 12000 pixels, just under the cap.
std::vector<uint8_t> nearCapJpeg() {
  std::vector<uint8_t> jpeg =
      encodeJpeg(BitmapData::create(64, 48, false, 0x808080).value()).value();
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      putBigEndian(&jpeg[i + 5], 12000, 2);
      putBigEndian(&jpeg[i + 7], 12000, 2);
      break;
    }
  }
  return jpeg;
}
std::vector<uint8_t> nearCapPng() {
  std::vector<uint8_t> png = encodePng(BitmapData::create(64, 48, false, 0x808080).value()).value();
  putBigEndian(&png[16], 12000, 4);  // IHDR's width and height, then its checksum
  putBigEndian(&png[20], 12000, 4);
  putBigEndian(&png[29], crc32(&png[12], 17), 4);
  return png;
}

void refuse(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  if (readPhoto(bytes).ok()) state.SkipWithError("the file was accepted");
  for (auto _ : state) {
    Result<Photo> r = readPhoto(bytes);
    benchmark::DoNotOptimize(r);
  }
}

void BM_RefuseIssue205Jpeg(benchmark::State& state) {
  refuse(state, bytesOf(PIXBUF + "/issue205.jpg"));
}
BENCHMARK(BM_RefuseIssue205Jpeg)->Unit(benchmark::kMillisecond);

void BM_RefuseLargeJpeg(benchmark::State& state) {
  refuse(state, bytesOf(PIXBUF + "/large.jpg"));
}
BENCHMARK(BM_RefuseLargeJpeg)->Unit(benchmark::kMillisecond);

void BM_RefuseLargePng(benchmark::State& state) {
  refuse(state, bytesOf(PIXBUF + "/large.png"));
}
BENCHMARK(BM_RefuseLargePng)->Unit(benchmark::kMillisecond);

void BM_RefuseNearCapJpegHeader(benchmark::State& state) {
  refuse(state, nearCapJpeg());
}
BENCHMARK(BM_RefuseNearCapJpegHeader)->Unit(benchmark::kMillisecond);

void BM_RefuseNearCapPngHeader(benchmark::State& state) {
  refuse(state, nearCapPng());
}
BENCHMARK(BM_RefuseNearCapPngHeader)->Unit(benchmark::kMillisecond);

// A progressive 2048 x 2048 JPEG repeating its one scan 499 times: refused by the count of
// its scans, before the first pass over the picture.
void BM_RefuseRepeatedScansJpeg(benchmark::State& state) {
  refuse(state, testing::repeatedScanJpeg(2048, 2048, 499));
}
BENCHMARK(BM_RefuseRepeatedScansJpeg)->Unit(benchmark::kMillisecond);

// Ten million sites: refused once the count passes the limit, without building the document.
void BM_RefuseTenMillionSites(benchmark::State& state) {
  std::string text = R"({"width":16384,"height":1024,"sites":[)";
  for (size_t i = 0; i < 10'000'000; ++i) {
    if (i != 0) text += ',';
    text += '[' + std::to_string(i % 16384) + ',' + std::to_string(i / 16384) + ']';
  }
  text += "]}";
  for (auto _ : state) {
    Result<cli::SitesDocument> r = cli::parseSitesJson(text);
    if (r.ok()) state.SkipWithError("ten million sites were accepted");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RefuseTenMillionSites)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
