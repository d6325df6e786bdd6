/*
 * Runs jobs as child processes of this same executable and reports how each one ended. runBatch
 * fills free slots with posix_spawn, collects ended workers with waitpid, and sleeps in
 * sigwaitinfo when there is nothing to collect. The map of running workers links a process id to
 * its job and to the temporary file that catches its standard error, from which a failure message
 * is taken. The watched signals stay blocked throughout, so they arrive through that one wait; a
 * stop signal leaves the loop, ends the workers, cleans up and is then raised again.
 */
#include "cli/Batch.h"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX sigaction and kill
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "cli/Commands.h"
#include "platform/base/File.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX asks us to

namespace vexelon::cli {

namespace {

constexpr const char* ERROR_FILE_BASE = "vexelon-batch";

// One live worker: its place in the jobs list and the file its standard error goes to. The finish
// lambda must run once for each, to close and unlink that file.
struct Running {
  size_t index;
  TemporaryFile errors;
};

std::string selfPath() {
  std::vector<char> buf(4096);
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string("vexelon");
}

std::string temporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string("/tmp");
}

// Gives the last line that is not empty, so of a worker's longer output just the end is reported;
// an unreadable or empty file gives an empty string.
std::string lastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

size_t terminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void showProgress(size_t done, size_t total, const std::string& current) {
  constexpr size_t WIDTH = 30;
  // 3 of 10 jobs fill 9 of the 30 places. An empty batch shows a full bar and avoids dividing by
  // zero.
  const size_t filled = total == 0 ? WIDTH : done * WIDTH / total;
  std::string line = "[";
  line.append(filled, '#').append(WIDTH - filled, '.').append("] ");
  line.append(std::to_string(done)).append("/").append(std::to_string(total));
  if (!current.empty()) line.append(" ").append(current);
  // A line that wraps could not be drawn over.
  const size_t room = terminalWidth() - 1;
  if (line.size() > room) line.resize(room);
  std::cerr << "\r\033[K" << line << std::flush;
}

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

// With 8 cores, no request gives 8, a request for 0 gives 1 and one for 20 gives 16. Raising cores
// to at least 1 keeps the clamp's bounds in order.
int batchParallelism(std::optional<int> requested, int cores) {
  cores = std::max(cores, 1);
  if (!requested) return cores;
  return std::clamp(*requested, 1, 2 * cores);
}

bool followBatchParent(long parent) {
  (void)::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Must come after prctl: a parent that died before the call sends no signal, but by then the
  // parent id has changed and the comparison shows it.
  return ::getppid() == parent;
}

BatchOutcome runBatch(const std::vector<BatchJob>& jobs, int parallel, const std::string& folder) {
  const std::string self = selfPath();
  const std::string tmpFolder = temporaryFolder();
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  removeStaleTemporaries(tmpFolder, ERROR_FILE_BASE);

  // The stop signals and the workers' ends are taken in turn from one wait, so none is missed
  // between looking and sleeping.
  sigset_t watched = stopSignals();
  sigaddset(&watched, SIGCHLD);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &watched, &before);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A child inherits the signal mask. Without the saved one, workers would start with SIGTERM
  // blocked and the kill below would not end them.
  posix_spawnattr_setsigmask(&attr, &before);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

  std::map<pid_t, Running> running;
  BatchOutcome outcome;
  outcome.written.assign(jobs.size(), false);
  size_t next = 0;
  size_t done = 0;

  const auto current = [&]() -> std::string {
    size_t first = jobs.size();
    // The map is ordered by process id, not by job, so the earliest running job has to be searched
    // for.
    for (const auto& [pid, r] : running) first = std::min(first, r.index);
    if (first == jobs.size()) return {};
    return std::filesystem::path(jobs[first].input).filename().string();
  };
  const auto report = [&](const std::string& message) {
    if (terminal) std::cerr << "\r\033[K";
    std::cerr << escapeControls(message) << '\n';
    if (terminal) showProgress(done, jobs.size(), current());
  };
  const auto finish = [&](Running& r) {
    ::close(r.errors.fd);
    ::unlink(r.errors.path.c_str());
  };
  const auto ended = [&](pid_t pid, int status) {
    const auto it = running.find(pid);
    if (it == running.end()) return;
    ++done;
    const BatchJob& job = jobs[it->second.index];
    // Death by a signal counts as failure too, not just a nonzero exit code.
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string message;
    if (!ok) {
      ++outcome.failed;
      message = lastLine(it->second.errors.path);
      if (message.empty()) message = "vexelon: " + job.input + ": the worker stopped";
    }
    outcome.written[it->second.index] = ok;
    // The message has been read by now; finish unlinks the file it came from.
    finish(it->second);
    running.erase(it);
    if (!ok) {
      report(message);
    } else if (terminal) {
      showProgress(done, jobs.size(), current());
    }
  };

  int stoppedBy = 0;
  if (terminal) showProgress(0, jobs.size(), {});
  while (stoppedBy == 0 && (next < jobs.size() || !running.empty())) {
    // parallel must be at least 1, as batchParallelism ensures; with 0 no worker would ever start
    // and the outer loop would not end.
    while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
      const size_t index = next++;
      const BatchJob& job = jobs[index];
      auto errors = createTemporaryFile(tmpFolder + "/" + ERROR_FILE_BASE);
      if (!errors) {
        ++outcome.failed;
        ++done;
        report("vexelon: " + job.input + ": cannot start: no temporary file in " + tmpFolder);
        continue;
      }
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      // The worker's messages go to its own file, so parallel workers cannot write across the
      // progress bar or each other.
      posix_spawn_file_actions_adddup2(&actions, errors->fd, STDERR_FILENO);
      // The pointers refer to self and job.args, which stay alive through the spawn; the list must
      // end with a null pointer.
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(self.c_str()));
      for (const std::string& a : job.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      pid_t pid = 0;
      const int rc = posix_spawn(&pid, self.c_str(), &actions, &attr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      Running started{index, std::move(errors).value()};
      // posix_spawn returns the error number itself. No worker exists in this case, so the file is
      // released here rather than in ended.
      if (rc != 0) {
        finish(started);
        ++outcome.failed;
        ++done;
        report("vexelon: " + job.input + ": cannot start a worker");
        continue;
      }
      running.emplace(pid, std::move(started));
      if (terminal) showProgress(done, jobs.size(), current());
    }
    // Every start in this round failed, so there is no child to wait for.
    if (running.empty()) continue;
    int status = 0;
    // Collecting comes before sleeping because pending SIGCHLDs merge: two workers ending together
    // may leave a single signal, and the repeated passes pick up both.
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      ended(pid, status);
      continue;
    }
    if (pid < 0) break;
    siginfo_t info{};
    const int signal = ::sigwaitinfo(&watched, &info);
    // SIGCHLD or an interrupted wait just leads to another round.
    if (signal > 0 && signal != SIGCHLD) stoppedBy = signal;
  }

  if (stoppedBy != 0) {
    for (const auto& [pid, r] : running) {
      ::kill(pid, SIGTERM);
      ::kill(pid, SIGCONT);  // a stopped worker would never end
    }
    // Each worker must be gone before the leftovers in folder are removed, or it could still
    // create another one.
    for (auto& [pid, r] : running) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      finish(r);
    }
    running.clear();
    removeStaleTemporaries(folder);
  }
  posix_spawnattr_destroy(&attr);
  if (terminal) {
    std::cerr << "\r\033[K";
    const size_t written = std::count(outcome.written.begin(), outcome.written.end(), true);
    std::cerr << written << " written, " << outcome.failed << " failed";
    // done counts written and failed jobs alike, so the rest were either never started or cut
    // short by the stop.
    if (stoppedBy != 0) std::cerr << ", " << jobs.size() - done << " not done";
    std::cerr << ", in " << folder << '\n' << std::flush;
  }
  if (stoppedBy != 0) {
    // Ends the way the signal would have ended it, so that the caller's shell sees it.
    std::signal(stoppedBy, SIG_DFL);
    ::raise(stoppedBy);
    // The signal is still blocked here, so raise only made it pending; unblocking it delivers it
    // with the default action already set.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, stoppedBy);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // If the process is still running after that, the unfinished jobs count as failures: 10 jobs
  // with 6 done add 4.
  if (stoppedBy != 0) outcome.failed += static_cast<int>(jobs.size() - done);
  return outcome;
}

}  // namespace vexelon::cli
