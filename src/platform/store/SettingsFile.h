#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <variant>

#include "platform/base/Result.h"

namespace vexelon {

using SettingsValue = std::variant<int64_t, bool, std::string>;
using SettingsValues = std::map<std::string, SettingsValue, std::less<>>;

// Settings are a handful of flags and counters; anything bigger is not ours.
inline constexpr uint64_t MAX_SETTINGS_FILE_BYTES = 1 << 20;

// The values of a settings file: one JSON object whose values are integers (in 64 bits),
// booleans or strings, optionally after a UTF-8 byte order mark; a repeated key keeps its last
// value. Anything else (not JSON, cut short, not an object, a value of another type, not UTF-8,
// over MAX_SETTINGS_FILE_BYTES) is an error saying why.
Result<SettingsValues> parseSettingsFile(std::span<const uint8_t> bytes);

// The file parseSettingsFile reads back as the same values: indented for people to read, or
// compact when only that fits in MAX_SETTINGS_FILE_BYTES (it is never longer than the file the
// values were parsed from, so whatever was read can be written back). An error when even the
// compact form is too large. Strings that are not UTF-8 cannot be JSON: their bad bytes become
// U+FFFD rather than losing the whole store.
Result<std::string> serializeSettings(const SettingsValues& values);

}  // namespace vexelon
