/*
 * Decides where a run's sites come from and puts them on the engine. checkSiteSource judges the
 * options alone, so a command can refuse them before loading a photo; placeSites repeats that
 * check, then takes the sites from a file or a generator and applies the density step last. The
 * Dizor must already hold the photo, because a sites file is matched against its size.
 */
#include "cli/SiteSource.h"

#include "cli/Commands.h"
#include "cli/SitesJson.h"
#include "generators/GeneratorCatalogue.h"
#include "platform/base/File.h"

namespace vexelon::cli {

Status checkSiteSource(const SiteSource& source) {
  // Equal emptiness means that both were given or neither.
  if (source.generator.empty() == source.sitesFile.empty()) {
    return makeError("give either --generator NAME or --sites SITES.json");
  }
  if (!source.generator.empty()) {
    const GeneratorKind* g = GeneratorCatalogue::find(source.generator);
    if (g == nullptr) {
      return makeError("--generator: unknown generator " + source.generator + "; choose one of " +
                       GeneratorCatalogue::knownNames());
    }
    // A smallest setting of 0 marks a generator that has none.
    if (source.setting && g->setting.min == 0) {
      return makeError("the " + std::string(g->cliName) + " generator takes no --setting");
    }
    if (source.setting && (*source.setting < g->setting.min || *source.setting > g->setting.max)) {
      return makeError("--setting " + std::to_string(*source.setting) + " is outside " +
                       std::to_string(g->setting.min) + " to " + std::to_string(g->setting.max) +
                       " for " + std::string(g->cliName));
    }
  } else if (source.setting) {
    return makeError("--setting goes with --generator");
  }
  if (source.border < 0 || source.border > 2) return makeError("--border must be 0, 1 or 2");
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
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
    // Site coordinates are pixels of the fitted picture, so a file made for another size would put
    // them in the wrong places.
    if (doc->width != dizor.w() || doc->height != dizor.h()) {
      return makeError(source.sitesFile + ": the sites are for a " + std::to_string(doc->width) +
                       " x " + std::to_string(doc->height) + " picture, but " + photo + " fills " +
                       std::to_string(dizor.w()) + " x " + std::to_string(dizor.h()) +
                       " on this screen");
    }
    dizor.clearSites();
    for (const auto& [x, y] : doc->sites) dizor.addSite(x, y);
  } else {
    // The lookup succeeds, since the check above refused unknown names.
    const GeneratorKind* g = GeneratorCatalogue::find(source.generator);
    GeneratorCatalogue::press(
        *g, dizor, source.setting.value_or(GeneratorCatalogue::firstSetting(g->setting)));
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
