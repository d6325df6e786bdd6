#include "platform/store/SettingsFile.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

namespace vexelon {

namespace {

using json = nlohmann::json;

// A store is one flat object, so any nesting is refused; this bound only has to be deep enough
// that a misplaced object or array still gets the error that names its key.
constexpr int MAX_NESTING = 8;

}  // namespace

Result<SettingsValues> parseSettingsFile(std::span<const uint8_t> bytes) {
  if (bytes.size() > MAX_SETTINGS_FILE_BYTES) {
    return makeError("larger than " + std::to_string(MAX_SETTINGS_FILE_BYTES) + " bytes");
  }
  if (jsonNestsDeeperThan(bytes, MAX_NESTING)) {
    return makeError("nested deeper than " + std::to_string(MAX_NESTING) + " levels");
  }
  const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return makeError("not valid JSON, or cut short");
  if (!doc.is_object()) return makeError("not a JSON object");
  SettingsValues values;
  for (const auto& [key, v] : doc.items()) {
    if (v.is_boolean()) {
      values.emplace(key, v.get<bool>());
    } else if (v.is_number_integer() && !v.is_number_unsigned()) {
      values.emplace(key, v.get<int64_t>());
    } else if (v.is_number_unsigned() &&
               v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      values.emplace(key, static_cast<int64_t>(v.get<uint64_t>()));
    } else if (v.is_string()) {
      values.emplace(key, v.get<std::string>());
    } else {
      return makeError("the value of \"" + key + "\" is " + v.type_name() +
                       ", not an integer, boolean or string");
    }
  }
  return values;
}

Result<std::string> serializeSettings(const SettingsValues& values) {
  json doc = json::object();
  for (const auto& [key, v] : values) {
    std::visit([&doc, &key = key](const auto& x) { doc[key] = x; }, v);
  }
  std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (text.size() <= MAX_SETTINGS_FILE_BYTES) return text;
  // No whitespace, not even a final newline: then a parsed file's values never come out longer
  // than the file itself.
  text = doc.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() <= MAX_SETTINGS_FILE_BYTES) return text;
  return makeError("the settings take " + std::to_string(text.size()) + " bytes, over the " +
                   std::to_string(MAX_SETTINGS_FILE_BYTES) + " a settings file may have");
}

}  // namespace vexelon
