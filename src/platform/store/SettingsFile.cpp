#include "platform/store/SettingsFile.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace vexelon {

namespace {

using json = nlohmann::json;

// A store is one flat object, so any nesting is refused; this bound only has to be deep enough
// that a misplaced object or array still gets the error that names its key.
constexpr int MAX_NESTING = 8;

// Checked before parsing: the JSON library would build the whole tree first, and a megabyte of
// '[' costs it some 80 MB and a quarter of a second. Exact for valid JSON; for anything else
// the parser's verdict is an error either way.
bool nestsTooDeeply(std::span<const uint8_t> bytes) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const uint8_t b : bytes) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (b == '\\') {
        escaped = true;
      } else if (b == '"') {
        inString = false;
      }
    } else if (b == '"') {
      inString = true;
    } else if (b == '[' || b == '{') {
      if (++depth > MAX_NESTING) return true;
    } else if (b == ']' || b == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

Result<SettingsValues> parseSettingsFile(std::span<const uint8_t> bytes) {
  if (bytes.size() > MAX_SETTINGS_FILE_BYTES) {
    return makeError("larger than " + std::to_string(MAX_SETTINGS_FILE_BYTES) + " bytes");
  }
  if (nestsTooDeeply(bytes)) {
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
