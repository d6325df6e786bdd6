/*
 * Runs a program as a child and collects what it prints through a pipe. The pipe's read end is
 * left non-blocking, so poll() can drain it and look for the child's end without stalling its
 * caller, while wait() switches it to blocking and reads to the end. _pid, _out and _ended
 * together say what is still held: a child to collect, a pipe to close.
 */
#include "platform/services/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX asks us to

namespace vexelon {

// The source is left with -1 for both, so its destructor neither kills the child nor closes the
// pipe.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : _pid(std::exchange(other._pid, -1)),
      _out(std::exchange(other._out, -1)),
      _ended(other._ended),
      _exitStatus(other._exitStatus),
      _output(std::move(other._output)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    _pid = std::exchange(other._pid, -1);
    _out = std::exchange(other._out, -1);
    _ended = other._ended;
    _exitStatus = other._exitStatus;
    _output = std::move(other._output);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  release();
}

void ChildProcess::release() {
  // Comes before _pid is cleared: terminate() needs it to kill and collect the child.
  if (_pid > 0 && !_ended) terminate();
  if (_out >= 0) ::close(_out);
  _out = -1;
  _pid = -1;
}

Result<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv) {
  if (argv.empty()) return makeError("no program to run");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return makeError("cannot run " + argv[0] + ": " + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn takes the path as given, without a PATH search, and returns the error number
  // instead of setting errno.
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return makeError("cannot run " + argv[0] + ": " + std::strerror(rc));
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  ChildProcess child;
  child._pid = pid;
  child._out = fds[0];
  return child;
}

Result<ChildProcess> ChildProcess::run(const std::vector<std::string>& argv) {
  Result<ChildProcess> child = start(argv);
  if (child) child->wait();
  return child;
}

void ChildProcess::readOutput(bool block) {
  if (_out < 0) return;
  if (block) ::fcntl(_out, F_SETFL, ::fcntl(_out, F_GETFL) & ~O_NONBLOCK);
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(_out, chunk, sizeof chunk);
    if (n > 0) {
      // With 1,048,000 bytes kept, room is 576, so a full 4096-byte chunk adds 576 and the rest is
      // dropped.
      const size_t room = MAX_OUTPUT - std::min(MAX_OUTPUT, _output.size());
      _output.append(chunk, std::min(room, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) {  // the end of the output, or it cannot be read any more
      ::close(_out);
      _out = -1;
    }
    return;
  }
}

void ChildProcess::reap(bool block) {
  if (_pid <= 0 || _ended) return;
  int status = 0;
  pid_t got = 0;
  do {
    got = ::waitpid(_pid, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return;
  _ended = true;
  // A failed waitpid also counts as ended, with status -1.
  _exitStatus = got == _pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::poll() {
  readOutput(false);
  reap(false);
  // What it wrote just before it ended may still be in the pipe.
  if (_ended) readOutput(false);
  return _ended;
}

void ChildProcess::wait() {
  // Reading comes first: a child blocked on a full pipe would never exit if it were waited for
  // before the pipe was drained.
  readOutput(true);
  reap(true);
}

void ChildProcess::terminate() {
  if (_pid <= 0 || _ended) return;
  ::kill(_pid, SIGKILL);
  reap(true);
}

}  // namespace vexelon
