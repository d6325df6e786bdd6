#include "platform/store/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/base/File.h"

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

// The lock is on the folder, not the file: a flush replaces the file, so a lock on it would go
// with the old one, and a lock file would be one more thing left beside the store. Where the
// folder cannot be locked (a network file system without locks, a folder we may not list) the
// store is written unlocked, as it always could be there.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : _fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    while (_fd >= 0 && ::flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (_fd >= 0) ::close(_fd);  // closing lets go
  }

 private:
  int _fd;
};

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

struct SettingsStore::OnDisk {
  enum class State { Missing, Read, Damaged, Unreadable, NotAFile };
  State state = State::Missing;
  SettingsValues values;
  std::string problem;  // Damaged: why; Unreadable and NotAFile: a message naming the file
};

SettingsStore::OnDisk SettingsStore::readDisk() {
  using State = OnDisk::State;
  struct stat st {};
  if (::stat(_path.c_str(), &st) != 0) {
    const int err = errno;
    // No file (or no folder yet) is simply a store nobody has written.
    if (err == ENOENT || err == ENOTDIR) return {};
    return {State::Unreadable, {}, "cannot read settings " + _path + ": " + std::strerror(err)};
  }
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > MAX_FILE_BYTES) {
    return {State::Damaged, {}, "larger than " + std::to_string(MAX_FILE_BYTES) + " bytes"};
  }
  if (S_ISREG(st.st_mode)) {
    const int fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      return {State::Unreadable, {}, "cannot read settings " + _path + ": " + std::strerror(errno)};
    }
    ::close(fd);
  }
  Result<std::vector<uint8_t>> bytes = readFile(_path, MAX_FILE_BYTES);
  if (!bytes) {
    return {S_ISREG(st.st_mode) ? State::Unreadable : State::NotAFile, {}, bytes.error().message};
  }
  Result<SettingsValues> values = parseSettingsFile(*bytes);
  if (!values) return {State::Damaged, {}, values.error().message};
  return {State::Read, std::move(*values), {}};
}

// Keeps the bad file for whoever wants to look at it; the next flush writes a good one.
void SettingsStore::setAside(const std::string& problem, const std::string& then) {
  const std::string aside = corruptName(_path);
  if (::rename(_path.c_str(), aside.c_str()) == 0) {
    report("settings file " + _path + " is unusable (" + problem + "); moved it to " + aside +
           " and " + then);
  } else {
    report("settings file " + _path + " is unusable (" + problem + ") and could not be moved to " +
           aside + " (" + std::strerror(errno) + "); " + then);
  }
}

void SettingsStore::load() {
  using State = OnDisk::State;
  OnDisk disk = readDisk();
  switch (disk.state) {
    case State::Missing:
      return;
    case State::Read:
      _values = std::move(disk.values);
      return;
    case State::Unreadable:
      // Replacing a file we cannot read would lose whatever it holds.
      _memoryOnly = true;
      report(disk.problem +
             "; this session keeps its settings in memory and leaves the file alone");
      return;
    case State::NotAFile:
      report(disk.problem + "; starting with empty settings");
      return;
    case State::Damaged:
      setAside(disk.problem, "started with empty settings");
      return;
  }
}

void SettingsStore::refresh(SettingsValues onDisk) {
  for (const auto& [key, value] : _changed) {
    if (value) {
      onDisk.insert_or_assign(key, *value);
    } else {
      onDisk.erase(key);
    }
  }
  _values = std::move(onDisk);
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
  _changed.insert_or_assign(std::string(key), Value(value));
}

void SettingsStore::setBool(std::string_view key, bool value) {
  _values.insert_or_assign(std::string(key), Value(value));
  _changed.insert_or_assign(std::string(key), Value(value));
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
  _values.insert_or_assign(std::string(key), Value(std::string(value)));
  _changed.insert_or_assign(std::string(key), Value(std::string(value)));
}

bool SettingsStore::remove(std::string_view key) {
  const auto it = _values.find(key);
  if (it == _values.end()) return false;
  _values.erase(it);
  _changed.insert_or_assign(std::string(key), std::nullopt);
  return true;
}

Status SettingsStore::flush() {
  using State = OnDisk::State;
  if (_memoryOnly) return Ok{};
  if (Status made = makeFolders(_folder); !made) {
    return makeError("cannot save settings " + _path + ": " + made.error().message);
  }
  std::optional<FolderLock> lock;
  if (!_locked) lock.emplace(_folder);
  // Other processes may have saved since this one read the file: their keys stay as they are.
  OnDisk disk = readDisk();
  SettingsValues merged;
  switch (disk.state) {
    case State::Read:
      merged = std::move(disk.values);
      break;
    case State::Missing:
    case State::NotAFile:  // the write below fails and says why
      break;
    case State::Unreadable:
      return makeError("cannot save settings: " + disk.problem + ", so it is left as it is");
    case State::Damaged:
      // What this process holds is the best copy left.
      setAside(disk.problem, "kept the settings of this session");
      merged = _values;
      break;
  }
  const SettingsValues before = std::move(_values);
  refresh(std::move(merged));
  const Result<std::string> text = serializeSettings(_values);
  Status written = Ok{};
  if (!text) {
    written = makeError("cannot save settings " + _path + ": " + text.error().message);
  } else {
    const auto* data = reinterpret_cast<const uint8_t*>(text->data());
    if (Status w = writeFileAtomically(_path, {data, text->size()}); !w) {
      written = makeError("cannot save settings: " + w.error().message);
    }
  }
  if (!written) {
    _values = before;
    return written;
  }
  _changed.clear();
  return Ok{};
}

Status SettingsStore::update(const std::function<Status(SettingsStore&)>& change) {
  using State = OnDisk::State;
  const SettingsValues values = _values;
  const auto changed = _changed;
  std::optional<FolderLock> lock;
  const bool outermost = !_locked && !_memoryOnly;
  if (outermost) {
    if (Status made = makeFolders(_folder); !made) {
      return makeError("cannot save settings " + _path + ": " + made.error().message);
    }
    lock.emplace(_folder);
    OnDisk disk = readDisk();
    if (disk.state == State::Unreadable) {
      return makeError("cannot save settings: " + disk.problem + ", so it is left as it is");
    }
    // A damaged file is set aside by the flush; until then this process's copy stands.
    if (disk.state != State::Damaged) refresh(std::move(disk.values));
  }
  struct Hold {
    bool& locked;
    bool was;
    ~Hold() { locked = was; }
  } hold{_locked, _locked};
  if (outermost) _locked = true;
  Status done = change(*this);
  if (!done) {
    _values = values;
    _changed = changed;
  }
  return done;
}

}  // namespace vexelon
