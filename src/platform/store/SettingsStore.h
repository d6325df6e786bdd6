#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "platform/store/SettingsFile.h"

namespace vexelon {

// A small persistent key-value store, opened by name and written to disk only by flush().
//
// Each store is one JSON object in <folder>/<name>.json, where the folder is $VEXELON_CONFIG_DIR
// when set, else $XDG_CONFIG_HOME/vexelon, else ~/.config/vexelon. Values are integers, booleans
// or strings. A missing file is an empty store. A file that cannot be used (see parseSettingsFile)
// is renamed to <file>.corrupt-<unix time>, reported in one line on standard error, and the store
// starts empty: settings are never worth stopping the program for.
class SettingsStore {
 public:
  using Value = SettingsValue;

  static constexpr uint64_t MAX_FILE_BYTES = MAX_SETTINGS_FILE_BYTES;
  // Leaves room in a 255-byte file name for ".json.corrupt-<time>-<n>".
  static constexpr size_t MAX_NAME_LENGTH = 128;

  // Refuses names other than letters, digits, '-' and '_' (so no store reaches outside its
  // folder), and fails only when no folder can be determined (no home folder).
  static Result<SettingsStore> open(std::string_view name);

  // The file flush() writes.
  const std::string& path() const { return _path; }

  bool has(std::string_view key) const;
  // The stored value when it is present and of the asked type; otherwise the fallback.
  int64_t getInt(std::string_view key, int64_t fallback = 0) const;
  bool getBool(std::string_view key, bool fallback = false) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;

  // Distinct names rather than overloads: a string literal would otherwise pick the bool one.
  void setInt(std::string_view key, int64_t value);
  void setBool(std::string_view key, bool value);
  void setString(std::string_view key, std::string_view value);
  // True when the key was present.
  bool remove(std::string_view key);

  // Writes the whole store atomically, creating the folder (owner-only) if needed. On failure
  // the file on disk is as before and the values stay in memory for a later try.
  Status flush() const;

 private:
  SettingsStore(std::string name, std::string folder);
  void load();

  std::string _name;
  std::string _folder;
  std::string _path;
  SettingsValues _values;
};

}  // namespace vexelon
