#include "cli/Batch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <map>

#include "cli/Commands.h"

extern char** environ;

namespace vexelon::cli {

namespace {

struct Running {
  const BatchJob* job;
  std::string errPath;
};

std::string selfPath() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string("vexelon");
}

std::string lastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

void showProgress(size_t done, size_t total) {
  constexpr size_t WIDTH = 30;
  const size_t filled = total == 0 ? WIDTH : done * WIDTH / total;
  std::cerr << "\r[" << std::string(filled, '#') << std::string(WIDTH - filled, '.') << "] " << done
            << "/" << total << std::flush;
}

}  // namespace

int runBatch(const std::vector<BatchJob>& jobs, int parallel) {
  const std::string self = selfPath();
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  std::map<pid_t, Running> running;
  size_t next = 0;
  size_t done = 0;
  int failed = 0;

  const auto report = [&](const std::string& message) {
    if (terminal) std::cerr << "\r\033[K";
    std::cerr << escapeControls(message) << '\n';
    if (terminal) showProgress(done, jobs.size());
  };

  if (terminal) showProgress(0, jobs.size());
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
      const BatchJob& job = jobs[next++];
      std::string errPath = "/tmp/vexelon-batch-XXXXXX";
      const int fd = ::mkstemp(errPath.data());
      if (fd < 0) {
        ++failed;
        ++done;
        report("vexelon: " + job.input + ": cannot start: no temporary file");
        continue;
      }
      ::close(fd);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_TRUNC,
                                       0);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(self.c_str()));
      for (const std::string& a : job.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      pid_t pid = 0;
      const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      if (rc != 0) {
        ::unlink(errPath.c_str());
        ++failed;
        ++done;
        report("vexelon: " + job.input + ": cannot start a worker");
        continue;
      }
      running[pid] = Running{&job, errPath};
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) break;
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    ++done;
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
      ++failed;
      std::string message = lastLine(it->second.errPath);
      if (message.empty()) message = "vexelon: " + it->second.job->input + ": the worker stopped";
      report(message);
    } else if (terminal) {
      showProgress(done, jobs.size());
    }
    ::unlink(it->second.errPath.c_str());
    running.erase(it);
  }
  if (terminal) std::cerr << "\r\033[K" << std::flush;
  return failed;
}

}  // namespace vexelon::cli
