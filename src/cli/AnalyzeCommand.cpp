/*
 * Computes one edge map of a photo and writes it as a gray PNG and, on request, as raw 32-bit
 * values. runAnalyze checks the options against MAPS before loading the photo into a Dizor,
 * edgeBuffer runs the chosen generator on its grayscale, and both outputs are made from that one
 * buffer.
 */
#include <vector>

#include "cli/Commands.h"
#include "generators/CannyEdgeFastGenerator.h"
#include "generators/FractalDivGenerator.h"
#include "generators/IsolineGenerator.h"
#include "generators/ThresholdGenerator.h"
#include "platform/base/File.h"
#include "platform/raster/ImageEncoder.h"

namespace vexelon::cli {

namespace {

struct MapKind {
  const char* name;
  int settingMin;  // 0 when the map has no setting
  int settingMax;
  int settingDefault;
};

// runAnalyze accepts only these names, and edgeBuffer tells them apart by the same strings, so
// both must change together.
constexpr MapKind MAPS[] = {
    {"canny", 0, 0, 0},
    {"threshold", 1, 16, 9},  // the luminosity slice N: threshold = Otsu · N / 16
    {"isolines", 2, 6, 3},
    {"fractal", 0, 0, 0},
};

std::vector<uint32_t> edgeBuffer(const Dizor& d, const std::string& map, int setting) {
  const BitmapData& gray = d.grayscale();
  if (map == "canny") {
    std::vector<uint32_t> buf;
    CannyEdgeFastGenerator().apply(gray, buf);
    return buf;
  }
  Generator scratch;
  if (map == "threshold") {
    // With an Otsu threshold of 100, setting 9 gives 56.25, cut to 56; setting 16 gives the Otsu
    // threshold itself.
    return ThresholdGenerator::apply(
        gray, static_cast<uint32_t>(d.otsuThreshold() * (setting / 16.0)), scratch);
  }
  if (map == "isolines") return IsolineGenerator::apply(gray, setting, scratch);
  // Whatever is not matched above ends up here, so the name must have been checked before.
  return FractalDivGenerator::apply(gray, scratch);
}

}  // namespace

int runAnalyze(const AnalyzeOptions& options) {
  const MapKind* kind = nullptr;
  for (const MapKind& m : MAPS) {
    if (options.map == m.name) kind = &m;
  }
  if (kind == nullptr) return fail("--map", "unknown map " + options.map);
  int setting = kind->settingDefault;
  if (options.setting) {
    // A minimum of 0 marks a map without a setting, so a real range has to start at 1 or higher.
    if (kind->settingMin == 0)
      return fail(std::string("the ") + kind->name + " map takes no --setting");
    if (*options.setting < kind->settingMin || *options.setting > kind->settingMax) {
      return fail("--setting " + std::to_string(*options.setting) + " is outside " +
                  std::to_string(kind->settingMin) + " to " + std::to_string(kind->settingMax) +
                  " for " + kind->name);
    }
    setting = *options.setting;
  }

  if (options.output == "-" && options.raw == "-") {
    return fail("-o - and --raw - cannot both write to standard output");
  }
  Dizor dizor;
  auto eaten = eatPhotoFile(dizor, options.photo, options.screen);
  if (!eaten) return fail(eaten.error().message);
  const std::vector<uint32_t> buf = edgeBuffer(dizor, options.map, setting);
  const int w = dizor.grayscale().width();
  const int h = dizor.grayscale().height();

  std::vector<uint8_t> levels(buf.size());
  // The PNG keeps just the low byte of each value; the raw output keeps all four.
  for (size_t i = 0; i < buf.size(); ++i) levels[i] = static_cast<uint8_t>(buf[i] & 0xFF);
  auto png = encodeGrayPng(levels, w, h);
  if (!png) return fail(options.output, png.error().message);

  std::vector<uint8_t> raw;
  if (!options.raw.empty()) {
    raw.reserve(buf.size() * 4);
    for (const uint32_t v : buf) {
      // Low byte first on any machine: 0x01020304 is written as 04 03 02 01.
      for (int shift = 0; shift < 32; shift += 8) raw.push_back(static_cast<uint8_t>(v >> shift));
    }
  }
  // Both outputs are complete in memory by now, so an encoding error leaves nothing written.
  if (Status s = writeOutput(options.output, *png); !s) return fail(s.error().message);
  if (!options.raw.empty()) {
    if (Status s = writeOutput(options.raw, raw); !s) return fail(s.error().message);
  }
  return 0;
}

}  // namespace vexelon::cli
