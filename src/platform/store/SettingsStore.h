#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Result.h"
#include "platform/store/SettingsFile.h"

namespace vexelon {

// A small persistent key-value store, opened by name and written to disk only by flush().
//
// Each store is one JSON object in <folder>/<name>.json, where the folder is $VEXELON_CONFIG_DIR
// when set, else $XDG_CONFIG_HOME/vexelon, else ~/.config/vexelon. Values are integers, booleans
// or strings. A missing file is an empty store. A file that cannot be used (see parseSettingsFile)
// is renamed to <file>.corrupt-<unix time>, reported in one line on standard error, and the store
// starts empty: settings are never worth stopping the program for. A file that is there but
// cannot be read (no rights) is left alone: that is reported once, and the store keeps its values
// in memory for the rest of the session, never writing the file.
//
// Several processes may share one store: flush() and update() hold an advisory lock on the
// store's folder, and a flush writes back only the keys this store changed, over whatever the
// others saved meanwhile.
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

  // Under the lock, reads the file again and writes it back atomically with the keys set or
  // removed since the last flush on top, creating the folder (owner-only) if needed; the values
  // are then those of the file. On failure the file on disk is as before and the values stay in
  // memory for a later try.
  Status flush();

  // Runs `change` while holding the lock, on the values as they are on disk now with this
  // store's unsaved changes on top, so that a value can be advanced from the latest one; a
  // flush() inside it saves under the same hold. When `change` fails, the values and unsaved
  // changes are as they were before it ran (what it flushed stays flushed).
  Status update(const std::function<Status(SettingsStore&)>& change);

  // The file could not be read when the store was opened: nothing is ever written to it.
  bool inMemoryOnly() const { return _memoryOnly; }

 private:
  struct OnDisk;

  SettingsStore(std::string name, std::string folder);
  void load();
  OnDisk readDisk();
  void refresh(SettingsValues onDisk);
  void setAside(const std::string& problem, const std::string& then);

  std::string _name;
  std::string _folder;
  std::string _path;
  SettingsValues _values;
  // Keys set (a value) or removed (none) since the last flush.
  std::map<std::string, std::optional<Value>, std::less<>> _changed;
  bool _memoryOnly = false;
  bool _locked = false;
};

}  // namespace vexelon
