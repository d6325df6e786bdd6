#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

// A program run with an argument vector (never through a shell), its standard output kept
// and its standard input empty. It runs on its own: poll() looks in on it without waiting, so
// the frame loop goes on while, say, a file chooser is open.
class ChildProcess {
 public:
  // Output beyond this is read and thrown away, so that the program is never stuck writing.
  static constexpr size_t MAX_OUTPUT = 1 << 20;

  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A program still running is ended and collected.
  ~ChildProcess();

  // argv[0] is the program's path.
  static Result<ChildProcess> start(const std::vector<std::string>& argv);
  // Starts the program and waits for it to end.
  static Result<ChildProcess> run(const std::vector<std::string>& argv);

  // Takes in what it has written and tells whether it has ended; never waits.
  bool poll();
  // Waits until it has ended and closed its output.
  void wait();
  // Ends it at once (SIGKILL: a chooser has nothing to save) and collects it.
  void terminate();

  bool ended() const { return _ended; }
  // Once ended: the exit status, or -1 when a signal ended it.
  int exitStatus() const { return _exitStatus; }
  const std::string& output() const { return _output; }

 private:
  // Reads what is there; with `block`, until the end of the output.
  void readOutput(bool block);
  void reap(bool block);
  void release();

  pid_t _pid = -1;
  int _out = -1;
  bool _ended = false;
  int _exitStatus = -1;
  std::string _output;
};

}  // namespace vexelon
