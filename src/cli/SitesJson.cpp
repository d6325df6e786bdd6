#include "cli/SitesJson.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "cli/ScreenSize.h"
#include "platform/raster/BitmapData.h"

namespace vexelon::cli {

namespace {
using nlohmann::json;

constexpr int64_t MAX_SIDE = MAX_SCREEN_SIDE;
// Each site is a list and two numbers; the rest of a document is a handful of values.
constexpr size_t MAX_VALUES = 3 * MAX_SITES_IN_FILE + 64;

// One pass over the text that builds nothing: a parsed document takes some hundred bytes a
// site, so the sites are counted before there is one. A syntax error stops it as well.
class SizeCheck final : public nlohmann::json_sax<json> {
 public:
  const std::string& error() const { return _error; }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(size_t) override {
    if (_depth == 0) _topIsObject = true;
    return open();
  }
  bool key(string_t& name) override {
    if (_depth == 1 && _topIsObject) _sitesNext = name == "sites";
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(size_t) override {
    const bool isSites = _depth == 1 && _sitesNext;
    if (!open()) return false;
    if (isSites) _sitesDepth = _depth;
    return true;
  }
  bool end_array() override {
    if (_depth == _sitesDepth) _sitesDepth = 0;
    return close();
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // The reader's own words say where and what, after its "[json.exception.…] " tag.
    const std::string why = e.what();
    const size_t tagEnd = why.find("] ");
    _error = "not valid JSON: " + (tagEnd == std::string::npos ? why : why.substr(tagEnd + 2));
    return false;
  }

 private:
  // Every value, containers included, passes here once, at the depth it sits in.
  bool value() {
    if (_depth == 1) _sitesNext = false;
    if (_sitesDepth != 0 && _depth == _sitesDepth && ++_sites > MAX_SITES_IN_FILE) {
      _error = "\"sites\" holds more than " + std::to_string(MAX_SITES_IN_FILE) + " sites";
      return false;
    }
    if (++_values > MAX_VALUES) {
      _error = "the document holds more than " + std::to_string(MAX_VALUES) + " values";
      return false;
    }
    return true;
  }
  bool open() {
    if (!value()) return false;
    ++_depth;
    return true;
  }
  bool close() {
    --_depth;
    return true;
  }

  std::string _error;
  size_t _depth = 0;
  size_t _sitesDepth = 0;  // the depth inside the top-level "sites" list while in it
  size_t _sites = 0;
  size_t _values = 0;
  bool _topIsObject = false;
  bool _sitesNext = false;  // the top-level key just read is "sites"
};

// A whole number clamped into 64 bits: anything beyond lies outside every range checked here.
int64_t wholeNumber(const json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    constexpr auto MAX = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return u > MAX ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(u);
  }
  return v.get<int64_t>();
}

Result<int> intField(const json& doc, const char* name) {
  const auto it = doc.find(name);
  if (it == doc.end()) return makeError(std::string("missing \"") + name + "\"");
  if (!it->is_number_integer())
    return makeError(std::string("\"") + name + "\" is not a whole number");
  const int64_t v = wholeNumber(*it);
  if (v < 1 || v > MAX_SIDE) {
    return makeError(std::string("\"") + name + "\" is " + it->dump() + ", outside 1 to " +
                     std::to_string(MAX_SIDE));
  }
  return static_cast<int>(v);
}
}  // namespace

Result<SitesDocument> parseSitesJson(const std::string& text) {
  SizeCheck check;
  if (!json::sax_parse(text, &check)) return makeError(check.error());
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
    const int64_t x = wholeNumber(s[0]);
    const int64_t y = wholeNumber(s[1]);
    if (x < 0 || y < 0 || x >= out.width || y >= out.height) {
      return makeError(where + " (" + s[0].dump() + ", " + s[1].dump() + ") lies outside the " +
                       std::to_string(out.width) + " x " + std::to_string(out.height) + " picture");
    }
    if (!seen.insert(y * out.width + x).second) {
      return makeError(where + " (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") repeats an earlier site");
    }
    out.sites.emplace_back(static_cast<int>(x), static_cast<int>(y));
  }
  return out;
}

std::string serializeSitesJson(const SitesDocument& doc) {
  json sites = json::array();
  for (const auto& [x, y] : doc.sites) sites.push_back({x, y});
  nlohmann::ordered_json out;
  out["width"] = doc.width;
  out["height"] = doc.height;
  out["sites"] = sites;
  return out.dump();
}

}  // namespace vexelon::cli
