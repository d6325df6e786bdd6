// Files the store cannot use: damaged, cut short, unreadable or not files at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/SettingsStore.h"
#include "platform/store/SettingsStoreFixture.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

// One row of the table below: a label for the failure trace and the exact bytes put in the store's
// place.
struct BadFile {
  const char* what;
  std::string bytes;
};

// Opening must succeed for each of these files and give a store without their values, even where
// the damaged text still shows a readable key. The bytes move to a new name, so the next flush can
// write a good file without destroying them.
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
    // Starts each case from an empty folder; a file set aside by the case before would upset the
    // count of entries below.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    writeRaw(storeFile(), c.bytes);
    // Taken before the store opens, so that the time in the new name must fall between this and a
    // second reading afterwards.
    const auto before = std::time(nullptr);

    ::testing::internal::CaptureStderr();
    SettingsStore s = openOrFail();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(s.has("export_id"));
    EXPECT_FALSE(s.has("COOKIE_TUTORIAL_SEEN"));
    // One newline means one line of report, whatever the kind of damage.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(storeFile().string()), std::string::npos) << err;

    // The bad file is kept, byte for byte, under a dated name.
    const std::vector<std::string> names = entries();
    // The set-aside file is the only entry: opening has moved the bad file away and does not write
    // a new one, which waits for the flush.
    ASSERT_EQ(names.size(), 1U) << err;
    const std::string prefix = "Vexelon.json.corrupt-";
    ASSERT_EQ(names[0].rfind(prefix, 0), 0U) << names[0];
    // What follows the prefix must begin with a number, read here as seconds on the std::time
    // clock.
    const long stamp = std::stol(names[0].substr(prefix.size()));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, std::time(nullptr));
    EXPECT_EQ(readRaw(_dir / names[0]), c.bytes);
    EXPECT_NE(err.find(names[0]), std::string::npos) << err;

    s.setInt("export_id", 1);
    ASSERT_TRUE(s.flush().ok());
    ::testing::internal::CaptureStderr();
    // A second open finds the good file and has nothing to report; the set-aside file beside it
    // does not count as damage.
    EXPECT_EQ(openOrFail().getInt("export_id"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// The three opens usually fall within the same second, so the time alone cannot tell the names
// apart. If two names clashed, one of the three contents would be lost.
TEST_F(SettingsStoreTest, RepeatedCorruptionNeverOverwritesAnEarlierSetAsideFile) {
  for (const char* bytes : {"first", "second", "third"}) {
    writeRaw(storeFile(), bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(openOrFail().has("x"));
    ::testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> kept;
  // Nothing is flushed here, so each entry is a set-aside file. The contents are compared without
  // regard to their names, whose order is not part of the rule.
  for (const std::string& name : entries()) kept.push_back(readRaw(_dir / name));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first", "second", "third"}));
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
  // Goes from the empty file, cut 0, to the file without its last byte.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    const std::string part = whole.substr(0, cut);
    writeRaw(storeFile(), part);
    ::testing::internal::CaptureStderr();
    SettingsStore s = openOrFail();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Both searches give the position of the last byte that is not a space or newline. They agree
    // only if the cut removed nothing else: a text ending in "}\n" that loses just its newline
    // still ends at the same brace.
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

TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsReportedAndLeftAlone) {
  // The folder inside makes the obstacle non-empty, so the checks at the end can tell whether the
  // store removed or replaced anything.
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
  // Neither a set-aside name nor a temporary file may appear beside the folder.
  EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});
}

// The damage is met by the flush, not by an open. The flush has to move the broken file away and
// write all the store's values, including export_id, which was not changed since the last flush
// and can no longer be read from disk.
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
  // entries() is sorted, and Vexelon.json comes before the longer name that starts with it, so
  // names[1] is the set-aside file.
  EXPECT_EQ(readRaw(_dir / names[1]), "{\"export_id\": ");
}

// Tests run as root, whom file rights do not bind: a child that has given up root meets the
// files as their owner would.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsLeftAloneAndTheSessionRunsInMemory) {
  const std::string locked = R"({"export_id": 4})";
  writeRaw(storeFile(), locked);
  writeRaw(_dir / "Later.json", R"({"export_id": 2})");
  for (const fs::path& p : {_dir, storeFile(), _dir / "Later.json"}) {
    // The folder changes owner too, so the child has the right to rename or create files in it.
    // That the locked file stays in place is then the store's doing, not the system's.
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << p;
  }
  ASSERT_EQ(::chmod(storeFile().c_str(), 0), 0);
  ASSERT_EQ(::chmod((_dir / "Later.json").c_str(), 0600), 0);

  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  // Empties the stdio buffers before the fork, so the child does not inherit output that is still
  // waiting to be written.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(errPipe[0]);
    ::dup2(errPipe[1], STDERR_FILENO);
    // The group goes first, since a process that has given up root may no longer change it. Exit
    // code 100 tells the parent that root could not be given up.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    if (::geteuid() == 0) ::_exit(100);
    // Each check sets a bit of its own, so the exit code shows all that failed. The bits add up to
    // at most 27 and cannot be mistaken for 100.
    int failed = 0;
    Result<SettingsStore> s = SettingsStore::open("Vexelon");
    if (!s || s->has("export_id")) failed |= 1;
    // The session goes on with its values in memory; the file is never written.
    for (int64_t n = 1; n <= 2; ++n) {
      // The first round starts without a value and expects 1, so a missing integer must read as 0;
      // the second expects 2, which shows that the value outlived a flush that wrote nothing.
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
  // read returns 0 only when no write end is left open, which is why the parent closes its own
  // first. Reading comes before waitpid because a child with a full pipe would block and never
  // exit.
  for (ssize_t n; (n = ::read(errPipe[0], buf, sizeof buf)) > 0;) err.append(buf, buf + n);
  ::close(errPipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opening, 2: flushing, 8, 16: the later one";

  // The parent still runs as root, so mode 0 does not keep it from reading the file.
  EXPECT_EQ(readRaw(storeFile()), locked);
  EXPECT_EQ(readRaw(_dir / "Later.json"), R"({"export_id": 2})");
  struct stat st {};
  ASSERT_EQ(::stat(storeFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0U);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Later.json", "Vexelon.json"}));
  // Said once, naming the file and what happens instead.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The line must be about the locked file; the refusal for Later.json reaches the caller through
  // the returned status and adds no line of its own.
  EXPECT_NE(err.find(storeFile().string()), std::string::npos) << err;
  EXPECT_NE(err.find("in memory"), std::string::npos) << err;
}

}  // namespace
}  // namespace vexelon
