#include "cli/SitesJson.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/raster/BitmapData.h"

namespace vexelon::cli {

namespace {
using nlohmann::json;

Result<int> intField(const json& doc, const char* name) {
  const auto it = doc.find(name);
  if (it == doc.end()) return makeError(std::string("missing \"") + name + "\"");
  if (!it->is_number_integer())
    return makeError(std::string("\"") + name + "\" is not a whole number");
  const auto v = it->get<int64_t>();
  if (v < 1 || v > 16384) {
    return makeError(std::string("\"") + name + "\" is " + std::to_string(v) +
                     ", outside 1 to 16384");
  }
  return static_cast<int>(v);
}
}  // namespace

Result<SitesDocument> parseSitesJson(const std::string& text) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return makeError("not valid JSON");
  if (!doc.is_object()) return makeError("not a JSON object");

  SitesDocument out;
  auto w = intField(doc, "width");
  if (!w) return w.error();
  auto h = intField(doc, "height");
  if (!h) return h.error();
  out.width = *w;
  out.height = *h;
  if (Status size = BitmapData::checkSize(out.width, out.height); !size) return size.error();

  const auto sites = doc.find("sites");
  if (sites == doc.end() || !sites->is_array()) return makeError("\"sites\" is not a list");
  out.sites.reserve(sites->size());
  std::unordered_set<int64_t> seen;
  seen.reserve(sites->size());
  for (size_t i = 0; i < sites->size(); ++i) {
    const json& s = (*sites)[i];
    const std::string where = "site " + std::to_string(i);
    if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer()) {
      return makeError(where + " is not a pair of whole numbers [x, y]");
    }
    const auto x = s[0].get<int64_t>();
    const auto y = s[1].get<int64_t>();
    if (x < 0 || y < 0 || x >= out.width || y >= out.height) {
      return makeError(where + " (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") lies outside the " + std::to_string(out.width) + " x " +
                       std::to_string(out.height) + " picture");
    }
    if (!seen.insert(y * out.width + x).second) {
      return makeError(where + " (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") repeats an earlier site");
    }
    out.sites.emplace_back(static_cast<int>(x), static_cast<int>(y));
  }
  return out;
}

}  // namespace vexelon::cli
