/*
 * Runs the real program's batch rendering in child processes and checks what it leaves behind:
 * picture names, printed lines, exit status, running workers and temporary files. The fixture
 * copies sample photos into a scratch directory, and output goes below it too. Most runs go
 * through runVexelon; the signal test spawns the batch itself because it needs its pid, and the
 * terminal test forks it onto a pseudo-terminal. Workers are found by scanning /proc, so these
 * tests need Linux. The worker count rule is checked by a direct call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Batch.h"
#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "support/CliRunner.h"
#include "support/EnvOverride.h"
#include "support/Listing.h"
#include "support/ScratchDir.h"
#include "support/TestData.h"

extern char** environ;

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::lines;
using testing::ProcessResult;
using testing::runVexelon;

const std::string SMALL = testdata::ORIENTATION + "/orientation_6.jpg";  // 70 × 50, turned
const std::string LARGE = testdata::WALLPAPERS + "/Picture_1A_by_freespace.jpg";

// A file that cannot be opened gives an empty string. workersNow relies on this: a process may end
// between being listed and being read, and then simply does not match.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool decodes(const fs::path& path) {
  auto bytes = readFile(path.string());
  return bytes && decodeImage(*bytes).ok();
}

// The batch workers (this program, started by a batch) writing into `out`.
std::vector<pid_t> workersNow(const fs::path& out) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    // Only the all-digit entries of /proc are processes, which also makes the name fit for stoi
    // below.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = slurp(e.path() / "cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    // The batch has the output path among its own arguments too, so the flag is what tells a
    // worker from its parent; the path leaves out workers writing elsewhere.
    if (cmdline.find("--batch-worker") != std::string::npos &&
        cmdline.find(out.string()) != std::string::npos) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

// Waits a while for that many workers.
std::vector<pid_t> waitForWorkers(const fs::path& out, size_t expected) {
  // Polls up to 1000 times, 10 ms apart, so for at least 10 seconds if the count is never reached.
  // It then returns whatever was seen last, so callers must check the size themselves. An expected
  // count of 0 waits for them all to be gone.
  std::vector<pid_t> found = workersNow(out);
  for (int i = 0; i < 1000 && found.size() != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    found = workersNow(out);
  }
  return found;
}

// The working directory belongs to the whole process and is inherited by children. Restoring it in
// the destructor covers a test that returns early from a failed ASSERT.
class ChangeDir {
 public:
  explicit ChangeDir(const fs::path& to) : _back(fs::current_path()) { fs::current_path(to); }
  ~ChangeDir() { fs::current_path(_back); }
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  fs::path _back;
};

class CliBatch : public testing::ScratchDirTest {
 protected:
  // The name may contain directories, as in "a/x.jpg". Each name can be used once per test, since
  // copy_file throws when the target exists.
  fs::path photo(const std::string& name, const std::string& from = SMALL) {
    const fs::path p = _dir / name;
    fs::create_directories(p.parent_path());
    fs::copy_file(from, p);
    return p;
  }
};

TEST_F(CliBatch, EveryPhotoGetsItsOwnPictureAndNothingThereIsReplaced) {
  VEXELON_REQUIRE_FILE(SMALL);
  const fs::path a = photo("a/x.jpg");
  const fs::path b = photo("b/x.jpg");
  const fs::path c = photo("x-2.jpg");
  const fs::path out = _dir / "out";
  fs::create_directories(out);
  std::ofstream(out / "x.png") << "mine";

  const std::vector<std::string> photos = {a.string(), b.string(), c.string()};
  struct Case {
    bool overwrite;
    std::vector<std::string> names;
  };
  // Names are given in the photos' order, skipping the ones already taken.
  const std::vector<Case> cases = {
      {false, {"x-2.png", "x-3.png", "x-2-2.png"}},
      {true, {"x.png", "x-2.png", "x-2-2.png"}},
  };
  // Without overwriting, a/x.jpg finds x.png on disk and gets x-2.png, b/x.jpg moves on to
  // x-3.png, and x-2.jpg finds its own name given away and becomes x-2-2.png. With overwriting,
  // files on disk no longer count, but names given within the batch still do. The second pass runs
  // on top of the first one's output.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.overwrite ? "--overwrite" : "keeping");
    std::vector<std::string> args = {"render", "--out-dir", out.string(), "-j", "2"};
    if (k.overwrite) args.emplace_back("--overwrite");
    args.insert(args.end(), photos.begin(), photos.end());
    const ProcessResult r = runVexelon(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected;
    for (const std::string& n : k.names) expected.push_back((out / n).string());
    EXPECT_EQ(lines(r.out), expected);
    for (const std::string& n : k.names) EXPECT_TRUE(decodes(out / n)) << n;
    EXPECT_EQ(slurp(out / "x.png") == "mine", !k.overwrite);
  }
  // x-3.png is left from the first pass; any other extra entry would be a leftover of writing.
  EXPECT_EQ(entries(out), (std::vector<std::string>{"x-2-2.png", "x-2.png", "x-3.png", "x.png"}));
}

TEST_F(CliBatch, PhotosNamedLikeOptionsReachTheirWorkers) {
  VEXELON_REQUIRE_FILE(SMALL);
  photo("-x.jpg");
  photo("--help.jpg");
  // Relative names are needed here: with a directory in front, the arguments would not begin with
  // a dash.
  const ChangeDir here(_dir);
  const ProcessResult r = runVexelon({"render", "--out-dir", "out", "--", "-x.jpg", "--help.jpg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{"out/-x.png", "out/--help.png"}));
  EXPECT_TRUE(decodes(_dir / "out" / "-x.png"));
  EXPECT_TRUE(decodes(_dir / "out" / "--help.png"));
}

TEST_F(CliBatch, AStoppedBatchEndsItsWorkersAndLeavesNoFilesBehind) {
  VEXELON_REQUIRE_FILE(LARGE);
  VEXELON_REQUIRE_FILE(SMALL);
  const fs::path big = photo("big.jpg", LARGE);
  const fs::path small = photo("small.jpg");
  // A killed earlier batch's error file.
  pid_t gone = ::fork();
  // The child exits at once and is reaped, which leaves a pid that belonged to a real process and
  // no longer does. The stale file's name carries it.
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // A batch killed outright cannot clean up after itself; the next batch removes its files.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path tmp = _dir / ("tmp-" + std::to_string(signal));
    const fs::path out = _dir / ("out-" + std::to_string(signal));
    fs::create_directories(tmp);
    fs::create_directories(out);
    const std::string stale = "vexelon-batch.tmp-" + std::to_string(gone) + "-Ab12Cd";
    std::ofstream(tmp / stale) << "old";
    const testing::EnvOverride tmpdir("TMPDIR", tmp.c_str());

    std::vector<std::string> args = {VEXELON_BINARY, "render", "--out-dir",
                                     out.string(),   "-j",     "2"};
    for (int i = 0; i < 8; ++i) args.push_back(big.string());
    // The pointers refer into the strings of args, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t batch = 0;
    ASSERT_EQ(posix_spawn(&batch, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Held where they are, the workers can only end by being ended, never by finishing.
    const std::vector<pid_t> workers = waitForWorkers(out, 2);
    EXPECT_EQ(workers.size(), 2U);
    for (const pid_t pid : workers) ::kill(pid, SIGSTOP);
    // Listed only after the workers were told to stop, so that the comparison below shows what
    // ending the batch added or removed.
    const std::vector<std::string> before = entries(out);

    ::kill(batch, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(batch, &status, 0), batch);
    // The batch must die of the signal itself; an ordinary exit with some error code does not
    // pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    // The others' batch waits for its workers to end before it ends itself.
    if (signal == SIGKILL) {
      // SIGKILL gives the batch no chance to act, so the held workers are continued and must then
      // end by themselves.
      for (const pid_t pid : workers) ::kill(pid, SIGCONT);
      (void)waitForWorkers(out, 0);
    }
    const std::vector<pid_t> left = workersNow(out);
    EXPECT_TRUE(left.empty()) << left.size() << " workers still running";
    for (const pid_t pid : left) {
      ::kill(pid, SIGKILL);
      ::kill(pid, SIGCONT);
    }
    EXPECT_EQ(entries(out), before);

    if (signal == SIGKILL) {
      // Uses the same TMPDIR but another output directory, so it can clear the killed batch's
      // files without touching the listing just compared.
      const ProcessResult next = runVexelon(
          {"render", "--out-dir", (_dir / "next").string(), small.string(), small.string()});
      EXPECT_EQ(next.status, 0) << next.err;
    }
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(fs::is_empty(tmp)) << entries(tmp).front();
  }
}

TEST_F(CliBatch, OnATerminalTheBarNamesThePhotoAndEndsWithASummary) {
  VEXELON_REQUIRE_FILE(SMALL);
  const fs::path one = photo("first.jpg");
  const fs::path two = photo("second.jpg");
  const fs::path out = _dir / "out";
  const std::string missing = (_dir / "gone.jpg").string();
  std::vector<std::string> args = {VEXELON_BINARY, "render", "--out-dir", out.string(), "-j", "1",
                                   one.string(),   missing,  two.string()};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  int terminal = -1;
  // Empties the stdio buffers first, so the forked child holds no copy of pending output.
  std::fflush(nullptr);
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
  }
  std::string shown;
  char chunk[4096];
  // On Linux, reading a terminal whose other side has closed fails with EIO instead of returning
  // 0; the loop takes both as the end.
  for (ssize_t n; (n = ::read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, n);
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // One missing photo makes the whole batch return 1, although the other two are written.
  EXPECT_EQ(WEXITSTATUS(status), 1);

  EXPECT_NE(shown.find("0/3 first.jpg"), std::string::npos) << shown;
  // With one worker the photos run in order, and the failed one counts as done: second.jpg is
  // shown after 2 of 3.
  EXPECT_NE(shown.find("2/3 second.jpg"), std::string::npos) << shown;
  EXPECT_NE(shown.find("gone.jpg"), std::string::npos) << shown;
  const size_t summary = shown.find("2 written, 1 failed, in " + out.string());
  ASSERT_NE(summary, std::string::npos) << shown;
  // Nothing of the bar is drawn after it; only the pictures' names follow.
  EXPECT_EQ(shown.find('[', summary), std::string::npos) << shown;
  EXPECT_NE(shown.find((out / "second.png").string(), summary), std::string::npos) << shown;
}

TEST(BatchParallelism, DefaultsToTheCoresAndIsCappedAtTwiceThat) {
  struct Case {
    std::optional<int> requested;
    int cores;
    int expected;
  };
  // Nine on 4 cores is cut to 8 and 1000 on one core to 2, while a core count of 0 still gives one
  // worker.
  const std::vector<Case> cases = {
      {std::nullopt, 4, 4}, {1, 4, 1}, {8, 4, 8}, {9, 4, 8}, {1000, 1, 2}, {std::nullopt, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::batchParallelism(c.requested, c.cores), c.expected)
        << c.requested.value_or(-1) << " on " << c.cores;
  }
  const ProcessResult help = runVexelon({"render", "--help"});
  EXPECT_NE(help.out.find("number of cores"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace vexelon
