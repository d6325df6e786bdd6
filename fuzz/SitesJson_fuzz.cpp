// libFuzzer target: any text given as a sites file must give sites or an error without
// crashing, hanging or taking memory beyond the site limit's. What is accepted lies inside its
// picture without repeats, and comes back equal through the writer. Run with
// -dict=/usr/share/doc/afl++-doc/afl/dictionaries/json.dict.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "cli/SitesJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vexelon::Result<vexelon::cli::SitesDocument> doc = vexelon::cli::parseSitesJson(text);
  if (!doc.ok()) {
    if (doc.error().message.empty()) __builtin_trap();
    return 0;
  }
  if (doc->sites.size() > vexelon::cli::MAX_SITES_IN_FILE) __builtin_trap();
  std::set<std::pair<int, int>> seen;
  for (const auto& [x, y] : doc->sites) {
    if (x < 0 || y < 0 || x >= doc->width || y >= doc->height) __builtin_trap();
    if (!seen.emplace(x, y).second) __builtin_trap();
  }
  const vexelon::Result<vexelon::cli::SitesDocument> again =
      vexelon::cli::parseSitesJson(vexelon::cli::serializeSitesJson(doc.value()));
  if (!again.ok() || again.value() != doc.value()) __builtin_trap();
  return 0;
}
