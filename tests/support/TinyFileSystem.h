#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace vexelon::testing {

// A real file system of a few kilobytes (tmpfs) mounted over a folder, so that a test can run a
// disk full for real. It lives in a mount namespace of its own: only the thread that made it,
// and the threads and processes that thread starts, see it, and nothing of it outlives the
// test. Needs the right to mount (root); without it mounted() is false and whyNot() says why.
class TinyFileSystem {
 public:
  TinyFileSystem(const std::filesystem::path& folder, size_t bytes) : _folder(folder) {
    _home = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    _cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_home < 0 || _cwd < 0) {
      _whyNot =
          std::string("cannot hold on to the current mount namespace: ") + std::strerror(errno);
      return;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
      _whyNot =
          std::string("no mount namespace of its own (it takes root): ") + std::strerror(errno);
      return;
    }
    _unshared = true;
    // Private, so that the mount cannot spread to the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      _whyNot = std::string("cannot make the mounts private: ") + std::strerror(errno);
      return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      _whyNot = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    _mounted = true;
  }
  ~TinyFileSystem() {
    if (_mounted) ::umount2(_folder.c_str(), MNT_DETACH);
    // Joining the old namespace again moves to its root, hence the saved working folder.
    if (_unshared && ::setns(_home, CLONE_NEWNS) == 0 && _cwd >= 0) (void)::fchdir(_cwd);
    if (_home >= 0) ::close(_home);
    if (_cwd >= 0) ::close(_cwd);
  }
  TinyFileSystem(const TinyFileSystem&) = delete;
  TinyFileSystem& operator=(const TinyFileSystem&) = delete;

  bool mounted() const { return _mounted; }
  const std::string& whyNot() const { return _whyNot; }

  // Every file with its bytes, every folder, and the free blocks: equal states are the same
  // disk as far as anyone can tell, down to space held by a file nobody can see.
  struct State {
    std::map<std::string, std::string> entries;
    uint64_t freeBlocks = 0;
    bool operator==(const State&) const = default;
  };
  State state() const {
    State s;
    for (const auto& e : std::filesystem::recursive_directory_iterator(_folder)) {
      const std::string name = std::filesystem::relative(e.path(), _folder).string();
      if (e.is_directory()) {
        s.entries[name + "/"] = "";
      } else {
        std::ifstream in(e.path(), std::ios::binary);
        s.entries[name] = {std::istreambuf_iterator<char>(in), {}};
      }
    }
    struct statvfs vfs {};
    if (::statvfs(_folder.c_str(), &vfs) == 0) s.freeBlocks = vfs.f_bfree;
    return s;
  }
  // Fills the disk until only about `bytes` are free.
  void fillUpTo(size_t bytes) const {
    struct statvfs vfs {};
    ::statvfs(_folder.c_str(), &vfs);
    const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (free <= bytes) return;
    std::ofstream(_folder / "filler", std::ios::binary) << std::string(free - bytes, 'f');
  }

 private:
  std::filesystem::path _folder;
  int _home = -1;
  int _cwd = -1;
  bool _unshared = false;
  bool _mounted = false;
  std::string _whyNot;
};

}  // namespace vexelon::testing
