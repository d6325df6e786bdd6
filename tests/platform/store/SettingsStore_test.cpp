#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/FileFaults.h"
#include "support/EnvOverride.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

using testing::EnvOverride;

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("vexelon-store-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    ::setenv("VEXELON_CONFIG_DIR", _dir.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }

  fs::path storeFile() const { return _dir / "Vexelon.json"; }

  void writeRaw(const fs::path& p, const std::string& bytes) const {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  static std::string readRaw(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(_dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static SettingsStore openOrFail(const std::string& name = "Vexelon") {
    Result<SettingsStore> s = SettingsStore::open(name);
    EXPECT_TRUE(s.ok()) << s.error().message;
    return std::move(s).value();
  }

  EnvOverride _configDir{"VEXELON_CONFIG_DIR"};
  EnvOverride _xdg{"XDG_CONFIG_HOME"};
  EnvOverride _home{"HOME"};
  fs::path _dir;
};

TEST_F(SettingsStoreTest, ValuesSurviveARestartWithTheirTypes) {
  {
    SettingsStore s = openOrFail();
    EXPECT_EQ(s.path(), storeFile().string());
    s.setBool("COOKIE_TUTORIAL_SEEN", true);
    s.setInt("export_id", 41);
    s.setInt("export_id", s.getInt("export_id") + 1);
    s.setInt("big", INT64_MIN);
    s.setString("text", "quote \" backslash \\ newline \n é");
    s.setString("gone", "soon");
    ASSERT_TRUE(s.flush().ok());
  }
  {
    SettingsStore s = openOrFail();
    EXPECT_TRUE(s.getBool("COOKIE_TUTORIAL_SEEN"));
    EXPECT_EQ(s.getInt("export_id"), 42);
    EXPECT_EQ(s.getInt("big"), INT64_MIN);
    EXPECT_EQ(s.getString("text"), "quote \" backslash \\ newline \n é");
    // A value of another type is not silently converted.
    EXPECT_EQ(s.getInt("COOKIE_TUTORIAL_SEEN", -1), -1);
    EXPECT_FALSE(s.getBool("export_id"));
    EXPECT_EQ(s.getString("export_id", "none"), "none");
    EXPECT_TRUE(s.remove("gone"));
    EXPECT_FALSE(s.remove("gone"));
    ASSERT_TRUE(s.flush().ok());
  }
  SettingsStore s = openOrFail();
  EXPECT_FALSE(s.has("gone"));
  EXPECT_TRUE(s.has("export_id"));
  // Only the store itself is left: no temporary files.
  EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});
}

TEST_F(SettingsStoreTest, StoresWithDifferentNamesAreSeparateFiles) {
  SettingsStore a = openOrFail("Vexelon");
  SettingsStore b = openOrFail("other-store_2");
  a.setInt("export_id", 1);
  b.setInt("export_id", 2);
  ASSERT_TRUE(a.flush().ok());
  ASSERT_TRUE(b.flush().ok());
  EXPECT_EQ(openOrFail("Vexelon").getInt("export_id"), 1);
  EXPECT_EQ(openOrFail("other-store_2").getInt("export_id"), 2);
}

TEST_F(SettingsStoreTest, AMissingFileIsAnEmptyStoreAndNothingIsWrittenUntilFlush) {
  ::testing::internal::CaptureStderr();
  SettingsStore s = openOrFail();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(s.has("export_id"));
  EXPECT_EQ(s.getInt("export_id", 7), 7);
  EXPECT_EQ(s.getString("x", "fallback"), "fallback");
  s.setInt("export_id", 1);
  EXPECT_TRUE(entries().empty());

  // The folder, and any missing parents, are created owner-only on flush.
  const fs::path nested = _dir / "a" / "b";
  ::setenv("VEXELON_CONFIG_DIR", nested.c_str(), 1);
  SettingsStore n = openOrFail();
  n.setBool("COOKIE_TUTORIAL_SEEN", true);
  ASSERT_TRUE(n.flush().ok());
  EXPECT_TRUE(openOrFail().getBool("COOKIE_TUTORIAL_SEEN"));
  for (const fs::path& p : {_dir / "a", nested}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U) << p;
  }
}

struct BadFile {
  const char* what;
  std::string bytes;
};

TEST_F(SettingsStoreTest, UnusableFilesAreSetAsideReportedOnceAndReplacedByTheNextFlush) {
  const std::string good = R"({"COOKIE_TUTORIAL_SEEN": true, "export_id": 12})";
  const std::vector<BadFile> cases = {
      {"not JSON", "hello"},
      {"empty", ""},
      {"truncated mid-key", good.substr(0, 30)},
      {"truncated before the brace", good.substr(0, good.size() - 1)},
      {"array", "[1, 2]"},
      {"bare string", "\"Vexelon\""},
      {"null", "null"},
      {"nested object", R"({"export_id": {"n": 1}})"},
      {"array value", R"({"export_id": [1]})"},
      {"null value", R"({"export_id": null})"},
      {"fraction", R"({"export_id": 1.5})"},
      {"integer beyond 64 bits", R"({"export_id": 18446744073709551615})"},
      {"not UTF-8", "{\"k\": \"\xff\xfe\"}"},
      {"trailing garbage", good + "}"},
      {"over the size limit",
       R"({"k": ")" + std::string(SettingsStore::MAX_FILE_BYTES, 'x') + "\"}"},
      {"deeply nested", std::string(500000, '[') + std::string(500000, ']')},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    writeRaw(storeFile(), c.bytes);
    const auto before = std::time(nullptr);

    ::testing::internal::CaptureStderr();
    SettingsStore s = openOrFail();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(s.has("export_id"));
    EXPECT_FALSE(s.has("COOKIE_TUTORIAL_SEEN"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(storeFile().string()), std::string::npos) << err;

    // The bad file is kept, byte for byte, under a dated name.
    const std::vector<std::string> names = entries();
    ASSERT_EQ(names.size(), 1U) << err;
    const std::string prefix = "Vexelon.json.corrupt-";
    ASSERT_EQ(names[0].rfind(prefix, 0), 0U) << names[0];
    const long stamp = std::stol(names[0].substr(prefix.size()));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, std::time(nullptr));
    EXPECT_EQ(readRaw(_dir / names[0]), c.bytes);
    EXPECT_NE(err.find(names[0]), std::string::npos) << err;

    s.setInt("export_id", 1);
    ASSERT_TRUE(s.flush().ok());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openOrFail().getInt("export_id"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

TEST_F(SettingsStoreTest, RepeatedCorruptionNeverOverwritesAnEarlierSetAsideFile) {
  for (const char* bytes : {"first", "second", "third"}) {
    writeRaw(storeFile(), bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(openOrFail().has("x"));
    ::testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> kept;
  for (const std::string& name : entries()) kept.push_back(readRaw(_dir / name));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(SettingsStoreTest, AFailedFlushLeavesTheOldFileAndKeepsTheValues) {
  SettingsStore s = openOrFail();
  s.setInt("export_id", 5);
  ASSERT_TRUE(s.flush().ok());
  const std::string old = readRaw(storeFile());

  // A write that runs out of room part way (the file size limit works even for root).
  s.setString("padding", std::string(64 * 1024, 'p'));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status failed = s.flush();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find(storeFile().string()), std::string::npos)
      << failed.error().message;
  EXPECT_EQ(readRaw(storeFile()), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});
  EXPECT_EQ(s.getString("padding").size(), 64U * 1024);
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getString("padding").size(), 64U * 1024);
}

TEST_F(SettingsStoreTest, AFlushFailingAtAnyStepKeepsTheOldFileAndTheValuesForALaterFlush) {
  using Op = FileFaults::Op;
  struct Case {
    Op op;
    int error;
  };
  const Case cases[] = {{Op::Create, ENOSPC}, {Op::Create, EACCES}, {Op::Write, ENOSPC},
                        {Op::Write, EDQUOT},  {Op::Write, EIO},     {Op::Sync, ENOSPC},
                        {Op::Sync, EIO},      {Op::Rename, EIO}};
  SettingsStore s = openOrFail();
  s.setInt("export_id", 5);
  ASSERT_TRUE(s.flush().ok());
  const std::string old = readRaw(storeFile());
  s.setInt("export_id", 6);
  s.setBool("COOKIE_TUTORIAL_SEEN", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(std::strerror(c.error)) + " at step " +
                 std::to_string(static_cast<int>(c.op)));
    const FileFaults fault({.op = c.op, .pathPrefix = storeFile().string(), .error = c.error});
    const Status failed = s.flush();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(fault.fired(), 1);
    EXPECT_NE(failed.error().message.find(storeFile().string()), std::string::npos)
        << failed.error().message;
    EXPECT_NE(failed.error().message.find(std::strerror(c.error)), std::string::npos)
        << failed.error().message;
    EXPECT_EQ(readRaw(storeFile()), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});
    EXPECT_EQ(s.getInt("export_id"), 6);
    EXPECT_EQ(openOrFail().getInt("export_id"), 5);
  }
  ASSERT_TRUE(s.flush().ok());
  SettingsStore reopened = openOrFail();
  EXPECT_EQ(reopened.getInt("export_id"), 6);
  EXPECT_TRUE(reopened.getBool("COOKIE_TUTORIAL_SEEN"));
}

TEST_F(SettingsStoreTest, AWriteInterruptedByACrashLeavesTheLastGoodFileInForce) {
  using Op = FileFaults::Op;
  {
    SettingsStore s = openOrFail();
    s.setInt("export_id", 5);
    ASSERT_TRUE(s.flush().ok());
  }
  const std::string good = readRaw(storeFile());
  // The program dies just before each step of a flush, leaving its temporary file behind.
  for (const Op step : {Op::Write, Op::Sync, Op::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    EXPECT_EXIT(
        {
          SettingsStore s = openOrFail();
          s.setInt("export_id", 6);
          const FileFaults crash({.op = step,
                                  .pathPrefix = storeFile().string(),
                                  .error = 0,
                                  .action = [](const std::string&) { std::_Exit(0); }});
          (void)s.flush();
          std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  // Each flush removes what the crashed one before it left, so only the last one's is there.
  const std::vector<std::string> left = entries();
  ASSERT_EQ(left.size(), 2U);
  for (const std::string& name : left) {
    EXPECT_EQ(name.rfind("Vexelon.json", 0), 0U) << name;
  }

  ::testing::internal::CaptureStderr();
  SettingsStore s = openOrFail();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(s.getInt("export_id"), 5);
  EXPECT_EQ(readRaw(storeFile()), good);
  s.setInt("export_id", 7);
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 7);
  EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});

  // A crash during the very first write leaves no store at all: it starts empty.
  fs::remove(storeFile());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(openOrFail().has("export_id"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SettingsStoreTest, AFileCutShortAtAnyPointOpensAndIsSetAsideWhole) {
  {
    SettingsStore s = openOrFail();
    s.setBool("COOKIE_TUTORIAL_SEEN", true);
    s.setInt("export_id", 123456);
    s.setString("text", "quoted \" and é");
    ASSERT_TRUE(s.flush().ok());
  }
  const std::string whole = readRaw(storeFile());
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    const std::string part = whole.substr(0, cut);
    writeRaw(storeFile(), part);
    ::testing::internal::CaptureStderr();
    SettingsStore s = openOrFail();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (part.find_last_not_of(" \n") == whole.find_last_not_of(" \n")) {
      // Only white space was lost: the file is still good.
      EXPECT_EQ(s.getInt("export_id"), 123456);
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_FALSE(s.has("export_id"));
    EXPECT_FALSE(s.has("COOKIE_TUTORIAL_SEEN"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::vector<std::string> names = entries();
    ASSERT_EQ(names.size(), 1U);
    EXPECT_EQ(names[0].rfind("Vexelon.json.corrupt-", 0), 0U) << names[0];
    EXPECT_EQ(readRaw(_dir / names[0]), part);
  }
}

TEST_F(SettingsStoreTest, AStoreTooLargeToReadBackIsNotWritten) {
  SettingsStore s = openOrFail();
  s.setInt("export_id", 5);
  ASSERT_TRUE(s.flush().ok());
  const std::string old = readRaw(storeFile());

  s.setString("big", std::string(SettingsStore::MAX_FILE_BYTES, 'x'));
  const Status failed = s.flush();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find(storeFile().string()), std::string::npos)
      << failed.error().message;
  EXPECT_EQ(readRaw(storeFile()), old);
  EXPECT_EQ(s.getString("big").size(), SettingsStore::MAX_FILE_BYTES);
  EXPECT_TRUE(s.remove("big"));
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 5);
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeMadeFailsTheFlushUntilItCan) {
  const fs::path blocker = _dir / "blocker";
  writeRaw(blocker, "a file, not a folder");
  ::setenv("VEXELON_CONFIG_DIR", (blocker / "vexelon").c_str(), 1);
  SettingsStore s = openOrFail();
  s.setInt("export_id", 3);
  const Status failed = s.flush();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find(blocker.string()), std::string::npos)
      << failed.error().message;
  EXPECT_EQ(readRaw(blocker), "a file, not a folder");

  fs::remove(blocker);
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 3);
}

TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsReportedAndLeftAlone) {
  fs::create_directories(storeFile() / "inside");
  ::testing::internal::CaptureStderr();
  SettingsStore s = openOrFail();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(storeFile().string()), std::string::npos) << err;
  s.setInt("export_id", 1);
  const Status failed = s.flush();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find(storeFile().string()), std::string::npos);
  EXPECT_TRUE(fs::is_directory(storeFile() / "inside"));
  EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});
}

TEST_F(SettingsStoreTest, AFlushKeepsWhatOtherProgramsSavedMeanwhileAndWritesOnlyItsOwnChanges) {
  {
    SettingsStore first = openOrFail();
    first.setInt("export_id", 1);
    first.setString("gone", "soon");
    first.setString("kept", "as it was");
    ASSERT_TRUE(first.flush().ok());
  }
  SettingsStore stale = openOrFail();  // the app, open all along
  {
    SettingsStore other = openOrFail();  // command-line runs meanwhile
    other.setInt("export_id", 3);
    other.setBool("other_flag", true);
    other.setString("kept", "changed elsewhere");
    ASSERT_TRUE(other.flush().ok());
  }
  stale.setBool("COOKIE_TUTORIAL_SEEN", true);
  EXPECT_TRUE(stale.remove("gone"));
  ASSERT_TRUE(stale.flush().ok());
  // What was flushed is what the file holds now.
  EXPECT_EQ(stale.getInt("export_id"), 3);
  EXPECT_EQ(stale.getString("kept"), "changed elsewhere");

  SettingsStore reopened = openOrFail();
  EXPECT_EQ(reopened.getInt("export_id"), 3);
  EXPECT_TRUE(reopened.getBool("other_flag"));
  EXPECT_TRUE(reopened.getBool("COOKIE_TUTORIAL_SEEN"));
  EXPECT_EQ(reopened.getString("kept"), "changed elsewhere");
  EXPECT_FALSE(reopened.has("gone"));

  // A key this store set again is its own; a flush with nothing changed writes nothing of it.
  stale.setString("kept", "mine");
  ASSERT_TRUE(stale.flush().ok());
  {
    SettingsStore other = openOrFail();
    other.setInt("export_id", 9);
    ASSERT_TRUE(other.flush().ok());
  }
  ASSERT_TRUE(stale.flush().ok());
  EXPECT_EQ(openOrFail().getString("kept"), "mine");
  EXPECT_EQ(openOrFail().getInt("export_id"), 9);
}

TEST_F(SettingsStoreTest, AFileDamagedWhileTheStoreIsOpenIsSetAsideAndItsCopyWritten) {
  SettingsStore s = openOrFail();
  s.setInt("export_id", 5);
  ASSERT_TRUE(s.flush().ok());
  writeRaw(storeFile(), "{\"export_id\": ");
  s.setBool("COOKIE_TUTORIAL_SEEN", true);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(s.flush().ok());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  SettingsStore reopened = openOrFail();
  EXPECT_EQ(reopened.getInt("export_id"), 5);
  EXPECT_TRUE(reopened.getBool("COOKIE_TUTORIAL_SEEN"));
  const std::vector<std::string> names = entries();
  ASSERT_EQ(names.size(), 2U);
  EXPECT_EQ(readRaw(_dir / names[1]), "{\"export_id\": ");
}

TEST_F(SettingsStoreTest, AnUpdateSeesTheLatestValuesAndAFailedOneChangesNothing) {
  SettingsStore s = openOrFail();
  s.setString("pending", "unsaved");
  {
    SettingsStore other = openOrFail();
    other.setInt("export_id", 7);
    ASSERT_TRUE(other.flush().ok());
  }
  const Status failed = s.update([](SettingsStore& in) -> Status {
    EXPECT_EQ(in.getInt("export_id"), 7);
    EXPECT_EQ(in.getString("pending"), "unsaved");
    in.setInt("export_id", 8);
    return makeError("refused");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "refused");
  EXPECT_FALSE(s.has("export_id"));
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 7);
  EXPECT_EQ(openOrFail().getString("pending"), "unsaved");

  ASSERT_TRUE(s.update([](SettingsStore& in) {
                 in.setInt("export_id", in.getInt("export_id") + 1);
                 return in.flush();
               }).ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 8);
}

TEST_F(SettingsStoreTest, ProcessesUpdatingAtOnceLoseNoneOfEachOthersChanges) {
  constexpr int PROCESSES = 8;
  constexpr int ROUNDS = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < PROCESSES; ++p) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Result<SettingsStore> s = SettingsStore::open("Vexelon");
      if (!s) ::_exit(2);
      for (int i = 0; i < ROUNDS; ++i) {
        const Status done = s->update([p, i](SettingsStore& in) {
          in.setInt("count", in.getInt("count") + 1);
          in.setInt("last_of_" + std::to_string(p), i);
          return in.flush();
        });
        if (!done) ::_exit(3);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  SettingsStore s = openOrFail();
  EXPECT_EQ(s.getInt("count"), PROCESSES * ROUNDS);
  for (int p = 0; p < PROCESSES; ++p)
    EXPECT_EQ(s.getInt("last_of_" + std::to_string(p)), ROUNDS - 1);
  EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});
}

// Tests run as root, whom file rights do not bind: a child that has given up root meets the
// files as their owner would.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsLeftAloneAndTheSessionRunsInMemory) {
  const std::string locked = R"({"export_id": 4})";
  writeRaw(storeFile(), locked);
  writeRaw(_dir / "Later.json", R"({"export_id": 2})");
  for (const fs::path& p : {_dir, storeFile(), _dir / "Later.json"}) {
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << p;
  }
  ASSERT_EQ(::chmod(storeFile().c_str(), 0), 0);
  ASSERT_EQ(::chmod((_dir / "Later.json").c_str(), 0600), 0);

  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(errPipe[0]);
    ::dup2(errPipe[1], STDERR_FILENO);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    if (::geteuid() == 0) ::_exit(100);
    int failed = 0;
    Result<SettingsStore> s = SettingsStore::open("Vexelon");
    if (!s || s->has("export_id")) failed |= 1;
    // The session goes on with its values in memory; the file is never written.
    for (int64_t n = 1; n <= 2; ++n) {
      s->setInt("export_id", s->getInt("export_id") + 1);
      if (!s->flush() || s->getInt("export_id") != n) failed |= 2;
    }
    // Readable when opened, not by the time of the flush: left alone, and the flush says so.
    Result<SettingsStore> later = SettingsStore::open("Later");
    if (!later || later->getInt("export_id") != 2) failed |= 8;
    ::chmod((_dir / "Later.json").c_str(), 0);
    later->setInt("export_id", 3);
    const Status refused = later->flush();
    if (refused || refused.error().message.find("Later.json") == std::string::npos) failed |= 16;
    ::_exit(failed);
  }
  ::close(errPipe[1]);
  std::string err;
  char buf[512];
  for (ssize_t n; (n = ::read(errPipe[0], buf, sizeof buf)) > 0;) err.append(buf, buf + n);
  ::close(errPipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opening, 2: flushing, 8, 16: the later one";

  EXPECT_EQ(readRaw(storeFile()), locked);
  EXPECT_EQ(readRaw(_dir / "Later.json"), R"({"export_id": 2})");
  struct stat st {};
  ASSERT_EQ(::stat(storeFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0U);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Later.json", "Vexelon.json"}));
  // Said once, naming the file and what happens instead.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(storeFile().string()), std::string::npos) << err;
  EXPECT_NE(err.find("in memory"), std::string::npos) << err;
}

TEST_F(SettingsStoreTest, TheFolderFollowsTheXdgRules) {
  struct Case {
    const char* what;
    std::optional<std::string> xdg;
    fs::path expected;
  };
  const fs::path home = _dir / "home";
  const std::vector<Case> cases = {
      {"XDG_CONFIG_HOME set", (_dir / "xdg").string(), _dir / "xdg" / "vexelon"},
      {"XDG_CONFIG_HOME unset", std::nullopt, home / ".config" / "vexelon"},
      {"XDG_CONFIG_HOME empty", "", home / ".config" / "vexelon"},
      {"XDG_CONFIG_HOME relative", "relative/dir", home / ".config" / "vexelon"},
  };
  ::unsetenv("VEXELON_CONFIG_DIR");
  ::setenv("HOME", home.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.xdg) {
      ::setenv("XDG_CONFIG_HOME", c.xdg->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    SettingsStore s = openOrFail();
    EXPECT_EQ(s.path(), (c.expected / "Vexelon.json").string());
    s.setBool("COOKIE_TUTORIAL_SEEN", true);
    ASSERT_TRUE(s.flush().ok());
    EXPECT_TRUE(fs::is_regular_file(c.expected / "Vexelon.json"));
  }
  // An empty override is no override.
  ::setenv("VEXELON_CONFIG_DIR", "", 1);
  EXPECT_EQ(openOrFail().path(), (home / ".config" / "vexelon" / "Vexelon.json").string());
}

TEST_F(SettingsStoreTest, NamesThatAreNotPlainFileNamesAreRefused) {
  const std::vector<std::string> bad = {
      "",           ".",
      "..",         "../Vexelon",
      "a/b",        "/tmp/x",
      "Vexelon.js", "with space",
      "tab\t",      std::string("nul\0x", 5),
      "é",          "a\\b",
      "~",          std::string(SettingsStore::MAX_NAME_LENGTH + 1, 'a'),
  };
  for (const std::string& name : bad) {
    Result<SettingsStore> s = SettingsStore::open(name);
    EXPECT_FALSE(s.ok()) << name;
    if (!s.ok()) {
      EXPECT_NE(s.error().message.find("name"), std::string::npos);
    }
  }
  EXPECT_TRUE(entries().empty());
  EXPECT_TRUE(SettingsStore::open(std::string(SettingsStore::MAX_NAME_LENGTH, 'a')).ok());
  EXPECT_TRUE(SettingsStore::open("Ab-9_z").ok());
}

}  // namespace
}  // namespace vexelon
