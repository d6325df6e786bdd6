#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileFaults.h"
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
