#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/FileFaults.h"

namespace vexelon {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string describeErrno(int err) {
  return std::strerror(err);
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

namespace {

// The bytes in a temporary file beside the path, flushed to the disk; its name, or an error
// naming the path (nothing left behind).
Result<std::string> writeTemporary(const std::string& path, std::span<const uint8_t> bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return makeError("cannot write " + path + ": it is a directory");
  }
  std::string tmp = path + ".tmp-XXXXXX";
  if (const int fault = FileFaults::check(FileFaults::Op::Create, tmp); fault != 0) {
    return makeError("cannot write " + path + ": " + describeErrno(fault));
  }
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return makeError("cannot write " + path + ": " + describeErrno(errno));
  const auto failed = [&](int err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return makeError("cannot write " + path + ": " + describeErrno(err));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    if (const int fault = FileFaults::check(FileFaults::Op::Write, tmp); fault != 0) {
      return failed(fault);
    }
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    done += static_cast<size_t>(n);
  }
  // New files get the usual rights rather than mkstemp's owner-only ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) return failed(errno);
  if (const int fault = FileFaults::check(FileFaults::Op::Sync, tmp); fault != 0) {
    return failed(fault);
  }
  if (::fsync(fd) != 0) return failed(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return makeError("cannot write " + path + ": " + describeErrno(err));
  }
  return tmp;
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

Status writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  Result<std::string> tmp = writeTemporary(path, bytes);
  if (!tmp) return tmp.error();
  const int renameFault = FileFaults::check(FileFaults::Op::Rename, path);
  if (renameFault != 0 || ::rename(tmp->c_str(), path.c_str()) != 0) {
    const int err = renameFault != 0 ? renameFault : errno;
    ::unlink(tmp->c_str());
    return makeError("cannot write " + path + ": " + describeErrno(err));
  }
  return Ok{};
}

Result<bool> writeNewFile(const std::string& path, std::span<const uint8_t> bytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return false;
  Result<std::string> tmp = writeTemporary(path, bytes);
  if (!tmp) return tmp.error();
  const int fault = FileFaults::check(FileFaults::Op::Rename, path);
  const int err = fault != 0 ? fault : moveToNewName(*tmp, path);
  if (err == 0) return true;
  ::unlink(tmp->c_str());
  if (err == EEXIST) return false;
  return makeError("cannot write " + path + ": " + describeErrno(err));
}

}  // namespace vexelon
