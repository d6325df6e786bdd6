#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

// AddressSanitizer reserves terabytes of address space, so an address-space cap cannot be used
// under it; the resident peak still tells.
#if defined(__SANITIZE_ADDRESS__)
#define VEXELON_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXELON_TEST_ASAN 1
#endif
#endif

namespace vexelon::testing {

struct ChildOutcome {
  bool finished = false;        // the work returned: no crash, no kill, no hang
  std::string report;           // what the work returned
  int64_t peakGrowthBytes = 0;  // the resident peak while working, above the start
};

namespace detail {
// A field of /proc/self/status in bytes, or -1.
inline int64_t statusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::stoll(line.substr(n + 1)) * 1024;
    }
  }
  return -1;
}
}  // namespace detail

// Runs the work in a forked child and reports how it ended and its resident memory peak above
// what the child started with. Unless AddressSanitizer is on, the child's address space is also
// capped at its size at the start plus addressHeadroom bytes, so that any larger allocation
// fails at once even if it would never be touched. The work must not need other threads of
// this process. A child still busy after two minutes is killed.
inline ChildOutcome runInChild(const std::function<std::string()>& work, int64_t addressHeadroom) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(120);
#ifndef VEXELON_TEST_ASAN
    const auto cap = static_cast<rlim_t>(detail::statusBytes("VmSize") + addressHeadroom);
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)addressHeadroom;
#endif
    // Writing 5 resets the peak to the current resident size.
    if (const int f = ::open("/proc/self/clear_refs", O_WRONLY); f >= 0) {
      (void)!::write(f, "5", 1);
      ::close(f);
    }
    const int64_t start = detail::statusBytes("VmRSS");
    std::string report;
    try {
      report = work();
    } catch (const std::exception& e) {
      report = std::string("threw: ") + e.what();
    }
    const int64_t growth = detail::statusBytes("VmHWM") - start;
    (void)!::write(fds[1], &growth, sizeof growth);
    (void)!::write(fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildOutcome out;
  std::string bytes;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) bytes.append(buf, buf + n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  out.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && bytes.size() >= sizeof(int64_t);
  if (out.finished) {
    std::memcpy(&out.peakGrowthBytes, bytes.data(), sizeof(int64_t));
    out.report = bytes.substr(sizeof(int64_t));
  }
  return out;
}

}  // namespace vexelon::testing
