#include "platform/base/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX sigaction and kill
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/base/FileFaults.h"

namespace vexelon {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string describeErrno(int err) {
  return std::strerror(err);
}

constexpr std::string_view TEMPORARY_MARK = ".tmp-";
constexpr size_t MKSTEMP_CHARS = 6;

// The process id in a name createTemporaryFile made from a base starting with namePrefix.
std::optional<pid_t> temporaryOwner(std::string_view name, std::string_view namePrefix) {
  const size_t mark = name.rfind(TEMPORARY_MARK);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  if (name.substr(0, mark).substr(0, namePrefix.size()) != namePrefix) return std::nullopt;
  std::string_view rest = name.substr(mark + TEMPORARY_MARK.size());
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return std::nullopt;
  if (rest.size() != dash + 1 + MKSTEMP_CHARS) return std::nullopt;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : rest.substr(dash + 1)) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return std::nullopt;
  }
  if (pid <= 0) return std::nullopt;
  return pid;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// 0 or an errno value; EEXIST when the path is taken. Where the file system has no renaming
// that refuses to replace, a hard link does the same; only where neither works is the name
// looked at first, which a program taking it in the same instant could defeat.
int moveToNewName(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

Result<std::vector<uint8_t>> readFile(const std::string& path, uint64_t maxBytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return makeError("file not found: " + path);
    return makeError("cannot read " + path + ": " + describeErrno(err));
  }
  if (S_ISDIR(st.st_mode)) return makeError("not a file but a directory: " + path);
  if (!S_ISREG(st.st_mode)) return makeError("not a regular file: " + path);
  const auto declared = static_cast<uint64_t>(st.st_size);
  if (declared > maxBytes) {
    return makeError("file too large: " + path + " is " + std::to_string(declared) +
                     " bytes, the limit is " + std::to_string(maxBytes));
  }
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return makeError("cannot read " + path + ": " + describeErrno(errno));

  std::vector<uint8_t> bytes;
  bytes.resize(static_cast<size_t>(declared));
  size_t got = declared == 0 ? 0 : std::fread(bytes.data(), 1, bytes.size(), f.get());
  if (got < bytes.size()) {
    if (std::ferror(f.get())) return makeError("cannot read " + path + ": read error");
    bytes.resize(got);  // the file shrank while we read it
  }
  // The file may have grown since stat (or be a file whose size stat cannot tell); read the rest.
  uint8_t chunk[65536];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
    if (n == 0) break;
    if (bytes.size() + n > maxBytes) {
      return makeError("file too large: " + path + " is over the limit of " +
                       std::to_string(maxBytes) + " bytes");
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  if (std::ferror(f.get())) return makeError("cannot read " + path + ": read error");
  return bytes;
}

Result<TemporaryFile> createTemporaryFile(const std::string& base) {
  TemporaryFile file;
  file.path = base + std::string(TEMPORARY_MARK) + std::to_string(::getpid()) + "-" +
              std::string(MKSTEMP_CHARS, 'X');
  if (const int fault = FileFaults::check(FileFaults::Op::Create, file.path); fault != 0) {
    return makeError(describeErrno(fault));
  }
  file.fd = ::mkostemp(file.path.data(), O_CLOEXEC);
  if (file.fd < 0) return makeError(describeErrno(errno));
  // Not every file system locks; the process id alone then tells.
  (void)::flock(file.fd, LOCK_EX | LOCK_NB);
  return file;
}

void removeStaleTemporaries(const std::string& folder, std::string_view namePrefix) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  const int dirFd = ::dirfd(dir.get());
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::optional<pid_t> owner = temporaryOwner(entry->d_name, namePrefix);
    if (!owner || *owner == self) continue;
    if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    // A reused process id elsewhere (another pid namespace) still holds its lock.
    const int fd =
        ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::close(fd);
  }
}

Result<TemporaryFile> openTemporaryFor(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return makeError("cannot write " + path + ": it is a directory");
  }
  removeStaleTemporaries(folderOf(path));
  auto created = createTemporaryFile(path);
  if (!created) return makeError("cannot write " + path + ": " + created.error().message);
  return created;
}

Status writeTemporaryFile(const TemporaryFile& file, const std::string& path,
                          std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    int err = FileFaults::check(FileFaults::Op::Write, file.path);
    if (err == 0) {
      const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      err = errno;
    }
    return makeError("cannot write " + path + ": " + describeErrno(err));
  }
  return Ok{};
}

void discardTemporaryFile(TemporaryFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  if (!file.path.empty()) ::unlink(file.path.c_str());
  file = {};
}

namespace {

// The temporary flushed to the disk and closed (removed on failure): 0 or an errno value.
int closeTemporary(TemporaryFile& file) {
  // New files get the usual rights rather than mkstemp's owner-only ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int err = ::fchmod(file.fd, 0666 & ~mask) != 0 ? errno : 0;
  if (err == 0) err = FileFaults::check(FileFaults::Op::Sync, file.path);
  if (err == 0 && ::fsync(file.fd) != 0) err = errno;
  if (err != 0) {
    discardTemporaryFile(file);
    return err;
  }
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) {
    err = errno;
    discardTemporaryFile(file);
  }
  return err;
}

// Moves the temporary to the path (removing it on failure): 0 or an errno value, EEXIST when
// the path is taken and is to be kept.
int putInPlace(TemporaryFile& file, const std::string& path, Existing existing) {
  int err = closeTemporary(file);
  if (err != 0) return err;
  err = FileFaults::check(FileFaults::Op::Rename, path);
  if (err == 0) {
    if (existing == Existing::Keep) {
      err = moveToNewName(file.path, path);
    } else if (::rename(file.path.c_str(), path.c_str()) != 0) {
      err = errno;
    }
  }
  if (err != 0) ::unlink(file.path.c_str());
  file = {};
  return err;
}

// The bytes in a temporary file beside the path, or an error naming the path (nothing left
// behind).
Result<TemporaryFile> writeTemporary(const std::string& path, std::span<const uint8_t> bytes) {
  Result<TemporaryFile> file = openTemporaryFor(path);
  if (!file) return file.error();
  if (Status written = writeTemporaryFile(*file, path, bytes); !written) {
    discardTemporaryFile(*file);
    return written.error();
  }
  return file;
}

}  // namespace

Status landTemporaryFile(TemporaryFile& file, const std::string& path, Existing existing) {
  const int err = putInPlace(file, path, existing);
  if (err == EEXIST) return makeError("cannot write " + path + ": a file of that name is there");
  if (err != 0) return makeError("cannot write " + path + ": " + describeErrno(err));
  return Ok{};
}

Status writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                           Existing existing) {
  Result<TemporaryFile> tmp = writeTemporary(path, bytes);
  if (!tmp) return tmp.error();
  return landTemporaryFile(*tmp, path, existing);
}

Result<bool> writeNewFile(const std::string& path, std::span<const uint8_t> bytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return false;
  Result<TemporaryFile> tmp = writeTemporary(path, bytes);
  if (!tmp) return tmp.error();
  const int err = putInPlace(*tmp, path, Existing::Keep);
  if (err == EEXIST) return false;
  if (err != 0) return makeError("cannot write " + path + ": " + describeErrno(err));
  return true;
}

}  // namespace vexelon
