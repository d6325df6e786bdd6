#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/Dizor.h"
#include "platform/base/Result.h"

namespace vexelon::cli {

// One generator of the generator panel, with the parameters the shell draws for it.
struct GeneratorKind {
  const char* name;
  const char* label;  // what the panel announces
  int settingMin;     // 0 when the generator has no setting
  int settingMax;
  int settingDefault;
  const char* settingMeaning;
  void (*run)(Dizor& d, int setting);
};

std::span<const GeneratorKind> generatorKinds();
// The app's labels that differ from the names here, each with the name it stands for.
std::span<const std::pair<std::string_view, std::string_view>> generatorLabels();
// By name or label, in any case.
const GeneratorKind* findGenerator(const std::string& name);

// Where the sites of a run come from: a generator press, or a sites file; then optionally one
// density step.
struct SiteSource {
  std::string generator;  // empty with sitesFile
  std::string sitesFile;
  std::optional<int> setting;
  int border = 1;
  std::optional<double> density;
};

// Checks the options without touching any file; the error is ready to print.
Status checkSiteSource(const SiteSource& source);

// On a freshly eaten photo (named for messages), places the sites as the app would: clearSites,
// addBounds, the generator, capSites(6000) — or the given sites — then the density step.
Status placeSites(Dizor& dizor, const SiteSource& source, const std::string& photo);

}  // namespace vexelon::cli
