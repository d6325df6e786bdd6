#include <array>
#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/SitesJson.h"
#include "platform/File.h"
#include "platform/Random.h"
#include "platform/raster/ImageEncoder.h"

namespace vexelon::cli {

namespace {

// What a generator press runs, with the parameters the shell draws.
struct GeneratorKind {
  const char* name;
  int settingMin;  // 0 when the generator has no setting
  int settingMax;
  int settingDefault;
  void (*run)(Dizor& d, int setting);
};

// divX, divY and the turbulences the shell passes to the line compositions.
constexpr int LINES_DIV_X = 24;
constexpr int LINES_DIV_Y = 72;

const std::array<GeneratorKind, 10> GENERATORS = {{
    {"canny", 0, 0, 0, [](Dizor& d, int) { d.generatorCannyEdges(); }},
    {"squares", 3, 6, 4, [](Dizor& d, int q) { d.generatorCannyEdgesSquared(q); }},
    {"isolines", 2, 6, 3, [](Dizor& d, int p) { d.generatorIsolines(p); }},
    {"fractal", 0, 0, 0, [](Dizor& d, int) { d.generatorFractalDiv(); }},
    {"slice", 1, 16, 9, [](Dizor& d, int n) { d.generatorThresholdScan(n / 16.0); }},
    {"circles", 0, 0, 0,
     [](Dizor& d, int) {
       const auto circles = static_cast<int>(16 + 16 * Random::next());
       const auto slices = static_cast<int>(64 + 64 * Random::next());
       d.generatorCompositionCircles(circles, slices);
     }},
    {"random", 0, 0, 0,
     [](Dizor& d, int) {
       d.generatorCompositionRandom(static_cast<uint32_t>(64 + 1024 * Random::next()));
     }},
    {"lines", 0, 0, 0,
     [](Dizor& d, int) {
       if (Random::next() > 0.5) {
         d.generatorCompositionLinesV(LINES_DIV_X, LINES_DIV_Y, 0, 0);
       } else {
         d.generatorCompositionLinesH(LINES_DIV_X, LINES_DIV_Y, 0, 0);
       }
     }},
    {"lines-v", 0, 0, 0,
     [](Dizor& d, int) { d.generatorCompositionLinesV(LINES_DIV_X, LINES_DIV_Y, 0, 0); }},
    {"lines-h", 0, 0, 0,
     [](Dizor& d, int) { d.generatorCompositionLinesH(LINES_DIV_X, LINES_DIV_Y, 0, 0); }},
}};

constexpr uint32_t SITE_CAP = 6000;

const GeneratorKind* findGenerator(const std::string& name) {
  for (const GeneratorKind& g : GENERATORS) {
    if (name == g.name) return &g;
  }
  return nullptr;
}

Result<int> settingFor(const GeneratorKind& g, std::optional<int> setting) {
  if (!setting) return g.settingDefault;
  if (g.settingMin == 0) {
    return makeError(std::string("the ") + g.name + " generator takes no --setting");
  }
  if (*setting < g.settingMin || *setting > g.settingMax) {
    return makeError("--setting " + std::to_string(*setting) + " is outside " +
                     std::to_string(g.settingMin) + " to " + std::to_string(g.settingMax) +
                     " for " + g.name);
  }
  return *setting;
}

// The screen-size original with a white cross on every site.
Result<std::vector<uint8_t>> overlayPng(const Dizor& d) {
  BitmapData picture = d.originalScreenSizeBmd.clone();
  for (const Site* s : d.sites()) {
    Dizor::drawBigDot(picture, s->x, s->y, 0xFFFFFF);
    picture.setPixel(s->x, s->y, 0xFFFFFF);
  }
  return encodePng(picture);
}

}  // namespace

int runSites(const SitesOptions& options) {
  const GeneratorKind* generator = nullptr;
  int setting = 0;
  if (!options.generator.empty()) {
    generator = findGenerator(options.generator);
    if (generator == nullptr) return fail("--generator", "unknown generator " + options.generator);
    auto s = settingFor(*generator, options.setting);
    if (!s) return fail(s.error().message);
    setting = *s;
  } else if (options.setting) {
    return fail("--setting goes with --generator");
  }
  if (options.density && !(*options.density > 0 && *options.density <= 1)) {
    return fail("--density " + std::to_string(*options.density) + " is outside (0, 1]");
  }
  std::optional<SitesDocument> given;
  if (!options.sitesFile.empty()) {
    auto bytes = readFile(options.sitesFile);
    if (!bytes) return fail(bytes.error().message);
    auto doc = parseSitesJson(std::string(bytes->begin(), bytes->end()));
    if (!doc) return fail(options.sitesFile, doc.error().message);
    given = std::move(doc).value();
  }
  if (options.seed) Random::seed(*options.seed);

  Dizor dizor;
  auto eaten = eatPhotoFile(dizor, options.photo, options.screen);
  if (!eaten) return fail(eaten.error().message);
  dizor.boundsType = options.border;

  if (given) {
    if (given->width != dizor.w() || given->height != dizor.h()) {
      return fail(options.sitesFile, "the sites are for a " + std::to_string(given->width) + " x " +
                                         std::to_string(given->height) + " picture, but " +
                                         options.photo + " fills " + std::to_string(dizor.w()) +
                                         " x " + std::to_string(dizor.h()) + " on this screen");
    }
    for (const auto& [x, y] : given->sites) dizor.addSite(x, y);
  } else {
    dizor.clearSites();
    dizor.addBounds();
    generator->run(dizor, setting);
    dizor.capSites(SITE_CAP);
  }
  if (options.density) {
    // The shell triangulates after every generator run and edit, which leaves the sites in
    // sweep order before the density control saves them.
    dizor.triangulize();
    dizor.capSitesSaveOriginal(*options.density);
  }

  nlohmann::json sites = nlohmann::json::array();
  for (const Site* s : dizor.sites()) sites.push_back({s->x, s->y});
  nlohmann::ordered_json doc;
  doc["width"] = dizor.w();
  doc["height"] = dizor.h();
  doc["sites"] = std::move(sites);
  const std::string text = doc.dump() + "\n";

  if (!options.overlay.empty()) {
    auto png = overlayPng(dizor);
    if (!png) return fail(options.overlay, png.error().message);
    if (Status written = writeFileAtomically(options.overlay, *png); !written) {
      return fail(written.error().message);
    }
  }
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  if (Status written = writeOutput(options.output, {data, text.size()}); !written) {
    return fail(written.error().message);
  }
  return 0;
}

}  // namespace vexelon::cli
