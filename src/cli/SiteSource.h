#pragma once

#include <optional>
#include <string>

#include "engine/Dizor.h"
#include "platform/base/Result.h"

namespace vexelon::cli {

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
// addBounds, the generator, the site cap — or the given sites — then the density step.
Status placeSites(Dizor& dizor, const SiteSource& source, const std::string& photo);

}  // namespace vexelon::cli
