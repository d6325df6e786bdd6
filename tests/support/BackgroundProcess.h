#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vexelon::testing {

// A program started with an argument vector (no shell) that runs while the test goes on; its
// standard output (with its standard error, when asked) can be read line by line. Killed when
// the object goes, if still running.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::vector<std::string>& argv, bool withErrors = false);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool started() const { return _pid > 0; }
  // One line of its standard output, without the line break; empty after the time-out.
  std::string readLine(double timeoutSeconds);
  // Its exit status once it ends within the time; -1 if it did not (it is then killed) or did
  // not exit normally.
  int wait(double timeoutSeconds);

 private:
  pid_t _pid = -1;
  int _out = -1;
  std::string _buffer;
};

}  // namespace vexelon::testing
