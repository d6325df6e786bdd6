#include "platform/store/SettingsStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/File.h"

namespace vexelon {

namespace {

bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > SettingsStore::MAX_NAME_LENGTH) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

Result<std::string> configFolder() {
  std::string dir = envOrEmpty("VEXELON_CONFIG_DIR");
  if (!dir.empty()) return dir;
  // The XDG rules say a relative value is invalid and must be ignored.
  const std::string xdg = envOrEmpty("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/vexelon";
  std::string home = envOrEmpty("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
      home = pw->pw_dir;
    }
  }
  if (home.empty()) return makeError("cannot find the settings folder: no home folder is known");
  return home + "/.config/vexelon";
}

// mkdir -p, owner-only for the folders it creates (settings are nobody else's business).
Status makeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string prefix = folder.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (err == EEXIST) return makeError("cannot create folder " + prefix + ": not a folder");
    return makeError("cannot create folder " + prefix + ": " + std::strerror(err));
  }
  return Ok{};
}

// A free name beside the file: two bad files within one second must not overwrite each other.
std::string corruptName(const std::string& path) {
  const std::string base = path + ".corrupt-" + std::to_string(std::time(nullptr));
  std::string candidate = base;
  struct stat st {};
  for (int n = 2; ::lstat(candidate.c_str(), &st) == 0; ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

void report(const std::string& line) {
  std::fprintf(stderr, "vexelon: %s\n", line.c_str());
  std::fflush(stderr);
}

template <typename T>
std::optional<T> lookup(const SettingsValues& values, std::string_view key) {
  const auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return std::nullopt;
}

}  // namespace

SettingsStore::SettingsStore(std::string name, std::string folder)
    : _name(std::move(name)), _folder(std::move(folder)), _path(_folder + "/" + _name + ".json") {}

Result<SettingsStore> SettingsStore::open(std::string_view name) {
  if (!isPlainName(name)) {
    return makeError("invalid settings store name \"" + std::string(name) + "\": use 1 to " +
                     std::to_string(MAX_NAME_LENGTH) + " letters, digits, '-' or '_'");
  }
  Result<std::string> folder = configFolder();
  if (!folder) return folder.error();
  SettingsStore store(std::string(name), std::move(*folder));
  store.load();
  return store;
}

void SettingsStore::load() {
  struct stat st {};
  if (::stat(_path.c_str(), &st) != 0) {
    const int err = errno;
    // No file (or no folder yet) is simply a store nobody has written.
    if (err == ENOENT || err == ENOTDIR) return;
    report("cannot read settings " + _path + ": " + std::strerror(err) +
           "; starting with empty settings");
    return;
  }
  std::string problem;
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > MAX_FILE_BYTES) {
    problem = "larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
  } else {
    Result<std::vector<uint8_t>> bytes = readFile(_path, MAX_FILE_BYTES);
    if (!bytes) {
      // Not a file we can judge (a folder, no rights): leave it where it is.
      report(bytes.error().message + "; starting with empty settings");
      return;
    }
    Result<SettingsValues> values = parseSettingsFile(*bytes);
    if (values) {
      _values = std::move(*values);
      return;
    }
    problem = values.error().message;
  }
  // Keep the bad file for whoever wants to look at it; the next flush writes a good one.
  const std::string aside = corruptName(_path);
  if (::rename(_path.c_str(), aside.c_str()) == 0) {
    report("settings file " + _path + " is unusable (" + problem + "); moved it to " + aside +
           " and started with empty settings");
  } else {
    report("settings file " + _path + " is unusable (" + problem + ") and could not be moved to " +
           aside + " (" + std::strerror(errno) + "); started with empty settings");
  }
}

bool SettingsStore::has(std::string_view key) const {
  return _values.find(key) != _values.end();
}

int64_t SettingsStore::getInt(std::string_view key, int64_t fallback) const {
  return lookup<int64_t>(_values, key).value_or(fallback);
}

bool SettingsStore::getBool(std::string_view key, bool fallback) const {
  return lookup<bool>(_values, key).value_or(fallback);
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
  if (auto v = lookup<std::string>(_values, key)) return std::move(*v);
  return std::string(fallback);
}

void SettingsStore::setInt(std::string_view key, int64_t value) {
  _values.insert_or_assign(std::string(key), Value(value));
}

void SettingsStore::setBool(std::string_view key, bool value) {
  _values.insert_or_assign(std::string(key), Value(value));
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
  _values.insert_or_assign(std::string(key), Value(std::string(value)));
}

bool SettingsStore::remove(std::string_view key) {
  const auto it = _values.find(key);
  if (it == _values.end()) return false;
  _values.erase(it);
  return true;
}

Status SettingsStore::flush() const {
  const Result<std::string> text = serializeSettings(_values);
  if (!text) return makeError("cannot save settings " + _path + ": " + text.error().message);
  if (Status made = makeFolders(_folder); !made) {
    return makeError("cannot save settings " + _path + ": " + made.error().message);
  }
  const auto* data = reinterpret_cast<const uint8_t*>(text->data());
  if (Status written = writeFileAtomically(_path, {data, text->size()}); !written) {
    return makeError("cannot save settings: " + written.error().message);
  }
  return Ok{};
}

}  // namespace vexelon
