/*
 * Starts a child program with its output on a pipe, hands that output on line by line and collects
 * the exit status, each wait bounded by a deadline. A process id above 0 means a child not yet
 * reaped, which wait() or the destructor must do.
 */
#include "support/BackgroundProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace vexelon::testing {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadline(double seconds) {
  return Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, bool withErrors) {
  int pipeFds[2];
  // Both ends close on exec; the copies made by dup2 below do not, so the child keeps only its
  // standard streams. If the pipe fails, started() stays false.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) _pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  // Without this the pipe would never report its end, as a writer would remain open here.
  close(pipeFds[1]);
  _out = pipeFds[0];
}

BackgroundProcess::~BackgroundProcess() {
  if (_pid > 0) {
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
  }
  if (_out >= 0) close(_out);
}

std::string BackgroundProcess::readLine(double timeoutSeconds) {
  const auto end = deadline(timeoutSeconds);
  while (true) {
    if (const size_t at = _buffer.find('\n'); at != std::string::npos) {
      std::string line = _buffer.substr(0, at);
      _buffer.erase(0, at + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0 || _out < 0) return {};
    pollfd p{_out, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char chunk[256];
    const ssize_t n = read(_out, chunk, sizeof chunk);
    // End of output and errors return an empty string too, like the time-out.
    if (n <= 0) return {};
    _buffer.append(chunk, static_cast<size_t>(n));
  }
}

int BackgroundProcess::wait(double timeoutSeconds) {
  if (_pid <= 0) return -1;
  const auto end = deadline(timeoutSeconds);
  int status = 0;
  while (waitpid(_pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= end) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
      // Once reaped, the id may be given to another process, so the destructor must not signal it.
      _pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  _pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vexelon::testing
