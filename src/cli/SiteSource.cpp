#include "cli/SiteSource.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "cli/Commands.h"
#include "cli/SitesJson.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"

namespace vexelon::cli {

namespace {

// divX and divY the shell passes to the line compositions, with no turbulence.
constexpr int LINES_DIV_X = 24;
constexpr int LINES_DIV_Y = 72;
constexpr uint32_t SITE_CAP = 6000;

const std::array<GeneratorKind, 10> GENERATORS = {{
    {"canny", "SHAPE DETECTION", 0, 0, 0, "", [](Dizor& d, int) { d.generatorCannyEdges(); }},
    {"squares", "SQUARES", 3, 6, 4, "squarification: cells of 2^N half-size pixels",
     [](Dizor& d, int q) { d.generatorCannyEdgesSquared(q); }},
    {"isolines", "POSTERIZE", 2, 6, 3, "posterize levels",
     [](Dizor& d, int p) { d.generatorIsolines(p); }},
    {"fractal", "SPACE FRACTAL DIVISION", 0, 0, 0, "",
     [](Dizor& d, int) { d.generatorFractalDiv(); }},
    {"slice", "LUMINOSITY SLICE", 1, 16, 9, "sixteenths of the Otsu threshold",
     [](Dizor& d, int n) { d.generatorThresholdScan(n / 16.0); }},
    {"circles", "CIRCULAR RANDOM COMPOSITION", 0, 0, 0, "",
     [](Dizor& d, int) {
       const auto circles = static_cast<int>(16 + 16 * Random::next());
       const auto slices = static_cast<int>(64 + 64 * Random::next());
       d.generatorCompositionCircles(circles, slices);
     }},
    {"random", "COMPLETELY RANDOM COMPOSITION", 0, 0, 0, "",
     [](Dizor& d, int) {
       d.generatorCompositionRandom(static_cast<uint32_t>(64 + 1024 * Random::next()));
     }},
    {"lines", "VERTICAL or HORIZONTAL LINE COMPOSITION, drawn at random", 0, 0, 0, "",
     [](Dizor& d, int) {
       if (Random::next() > 0.5) {
         d.generatorCompositionLinesV(LINES_DIV_X, LINES_DIV_Y, 0, 0);
       } else {
         d.generatorCompositionLinesH(LINES_DIV_X, LINES_DIV_Y, 0, 0);
       }
     }},
    {"lines-v", "VERTICAL LINE COMPOSITION", 0, 0, 0, "",
     [](Dizor& d, int) { d.generatorCompositionLinesV(LINES_DIV_X, LINES_DIV_Y, 0, 0); }},
    {"lines-h", "HORIZONTAL LINE COMPOSITION", 0, 0, 0, "",
     [](Dizor& d, int) { d.generatorCompositionLinesH(LINES_DIV_X, LINES_DIV_Y, 0, 0); }},
}};

// What the app's panel calls them, where that differs from the name here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> LABELS = {{
    {"edges", "canny"},
    {"posterize", "isolines"},
    {"slices", "slice"},
}};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string knownNames() {
  std::string names;
  for (const GeneratorKind& g : GENERATORS) {
    names += std::string(names.empty() ? "" : ", ") + g.name;
  }
  for (const auto& [label, name] : LABELS) names += ", " + std::string(label);
  return names;
}

}  // namespace

std::span<const GeneratorKind> generatorKinds() {
  return GENERATORS;
}

std::span<const std::pair<std::string_view, std::string_view>> generatorLabels() {
  return LABELS;
}

const GeneratorKind* findGenerator(const std::string& name) {
  std::string wanted = lower(name);
  for (const auto& [label, canonical] : LABELS) {
    if (wanted == label) wanted = canonical;
  }
  for (const GeneratorKind& g : GENERATORS) {
    if (wanted == g.name) return &g;
  }
  return nullptr;
}

Status checkSiteSource(const SiteSource& source) {
  if (source.generator.empty() == source.sitesFile.empty()) {
    return makeError("give either --generator NAME or --sites SITES.json");
  }
  if (!source.generator.empty()) {
    const GeneratorKind* g = findGenerator(source.generator);
    if (g == nullptr) {
      return makeError("--generator: unknown generator " + source.generator + "; choose one of " +
                       knownNames());
    }
    if (source.setting && g->settingMin == 0) {
      return makeError(std::string("the ") + g->name + " generator takes no --setting");
    }
    if (source.setting && (*source.setting < g->settingMin || *source.setting > g->settingMax)) {
      return makeError("--setting " + std::to_string(*source.setting) + " is outside " +
                       std::to_string(g->settingMin) + " to " + std::to_string(g->settingMax) +
                       " for " + g->name);
    }
  } else if (source.setting) {
    return makeError("--setting goes with --generator");
  }
  if (source.border < 0 || source.border > 2) return makeError("--border must be 0, 1 or 2");
  if (source.density && !(*source.density > 0 && *source.density <= 1)) {
    return makeError("--density " + shortestText(*source.density) + " is outside (0, 1]");
  }
  return Ok{};
}

Status placeSites(Dizor& dizor, const SiteSource& source, const std::string& photo) {
  if (Status ok = checkSiteSource(source); !ok) return ok;
  dizor.boundsType = source.border;
  if (!source.sitesFile.empty()) {
    auto bytes = readFile(source.sitesFile);
    if (!bytes) return bytes.error();
    auto doc = parseSitesJson(std::string(bytes->begin(), bytes->end()));
    if (!doc) return makeError(source.sitesFile + ": " + doc.error().message);
    if (doc->width != dizor.w() || doc->height != dizor.h()) {
      return makeError(source.sitesFile + ": the sites are for a " + std::to_string(doc->width) +
                       " x " + std::to_string(doc->height) + " picture, but " + photo + " fills " +
                       std::to_string(dizor.w()) + " x " + std::to_string(dizor.h()) +
                       " on this screen");
    }
    dizor.clearSites();
    for (const auto& [x, y] : doc->sites) dizor.addSite(x, y);
  } else {
    const GeneratorKind* g = findGenerator(source.generator);
    dizor.clearSites();
    dizor.addBounds();
    g->run(dizor, source.setting.value_or(g->settingDefault));
    dizor.capSites(SITE_CAP);
  }
  if (source.density) {
    // The shell triangulates after every generator run and edit, which leaves the sites in
    // sweep order before the density control saves them.
    dizor.triangulize();
    dizor.capSitesSaveOriginal(*source.density);
  }
  return Ok{};
}

}  // namespace vexelon::cli
