/*
 * Exercises a store of typed settings kept in one JSON file per name. A test opens a store through
 * the fixture, changes values in memory, flushes, and opens the same name again to see what
 * reached the disk. Several stores open on one file stand for separate programs, which is how
 * merging on flush and the read-modify-write of update are checked. The folder depends on
 * environment variables, so a test sets those before it opens the store.
 */
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/SettingsStoreFixture.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

TEST_F(SettingsStoreTest, ValuesSurviveARestartWithTheirTypes) {
  {
    SettingsStore s = openOrFail();
    EXPECT_EQ(s.path(), storeFile().string());
    s.setBool("COOKIE_TUTORIAL_SEEN", true);
    s.setInt("export_id", 41);
    // Reads back the unsaved 41 and overwrites it, so the file must hold 42: the last value set
    // before a flush wins.
    s.setInt("export_id", s.getInt("export_id") + 1);
    // The lowest 64-bit value has no positive counterpart, so a reader that parses the digits
    // first and negates afterwards would overflow.
    s.setInt("big", INT64_MIN);
    // Quotes, backslashes and newlines need escaping in JSON, and é takes more than one byte in
    // UTF-8.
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
    // The second removal reports false although nothing has been flushed yet: the answer follows
    // the values in memory, not the file.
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
  // Only the opening is captured: a missing file is the normal first start and must not print a
  // warning.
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
  // The variable now points elsewhere, so this store gets the nested folder while s, opened
  // earlier, is never flushed.
  SettingsStore n = openOrFail();
  n.setBool("COOKIE_TUTORIAL_SEEN", true);
  ASSERT_TRUE(n.flush().ok());
  EXPECT_TRUE(openOrFail().getBool("COOKIE_TUTORIAL_SEEN"));
  // Both levels are checked, because a mode given to the innermost folder alone would leave the
  // parent open to other users.
  for (const fs::path& p : {_dir / "a", nested}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U) << p;
  }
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
  // One key set and one removed are the only changes this store may carry into the file. Its
  // copies of export_id (1) and kept are out of date by now, and writing them back would undo the
  // other store's work.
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
  // Nothing is pending here, but the store still remembers export_id as 3 from its earlier flush.
  // Writing its whole memory would put 3 over the 9 just saved.
  ASSERT_TRUE(stale.flush().ok());
  EXPECT_EQ(openOrFail().getString("kept"), "mine");
  EXPECT_EQ(openOrFail().getInt("export_id"), 9);
}

TEST_F(SettingsStoreTest, AnUpdateSeesTheLatestValuesAndAFailedOneChangesNothing) {
  SettingsStore s = openOrFail();
  s.setString("pending", "unsaved");
  {
    SettingsStore other = openOrFail();
    other.setInt("export_id", 7);
    ASSERT_TRUE(other.flush().ok());
  }
  // The callback gets both sides merged: 7 from the file, which s had not read before, and the
  // pending text, which only s knows. The error it returns is passed on to the caller.
  const Status failed = s.update([](SettingsStore& in) -> Status {
    EXPECT_EQ(in.getInt("export_id"), 7);
    EXPECT_EQ(in.getString("pending"), "unsaved");
    in.setInt("export_id", 8);
    return makeError("refused");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "refused");
  // The failed update takes back the 8 and also the 7 it had loaded, so s is again as it was
  // before the call, with its unsaved text still pending.
  EXPECT_FALSE(s.has("export_id"));
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 7);
  EXPECT_EQ(openOrFail().getString("pending"), "unsaved");

  // The callback flushes by itself, so the new value is on disk before update returns: 7 + 1 = 8.
  ASSERT_TRUE(s.update([](SettingsStore& in) {
                 in.setInt("export_id", in.getInt("export_id") + 1);
                 return in.flush();
               }).ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 8);
}

// Each child raises one shared counter and writes one key of its own. A lost update shows as a
// count that is too low, or as a missing or old key of some child.
TEST_F(SettingsStoreTest, ProcessesUpdatingAtOnceLoseNoneOfEachOthersChanges) {
  constexpr int PROCESSES = 8;
  constexpr int ROUNDS = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < PROCESSES; ++p) {
    // Fork copies any buffered output into the child, where it could be printed a second time, so
    // the buffers are emptied first.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A failed expectation in the child would not reach the parent's test result, so the child
      // reports by exit code: 2 if opening fails, 3 if an update fails. Leaving with _exit also
      // keeps it from running the parent's teardown and exit handlers.
      Result<SettingsStore> s = SettingsStore::open("Vexelon");
      if (!s) ::_exit(2);
      for (int i = 0; i < ROUNDS; ++i) {
        const Status done = s->update([p, i](SettingsStore& in) {
          // Reading and adding must both happen inside update; a count read before the call could
          // be outdated by the time it is written.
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
  // 8 processes times 25 rounds make 200, and the last round each child stores is 24.
  EXPECT_EQ(s.getInt("count"), PROCESSES * ROUNDS);
  for (int p = 0; p < PROCESSES; ++p)
    EXPECT_EQ(s.getInt("last_of_" + std::to_string(p)), ROUNDS - 1);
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
  // Only an absolute XDG_CONFIG_HOME counts; unset, empty and relative values fall back to .config
  // under HOME.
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
  // XDG_CONFIG_HOME still holds the relative path of the last case, so the fallback under HOME is
  // expected.
  EXPECT_EQ(openOrFail().path(), (home / ".config" / "vexelon" / "Vexelon.json").string());
}

TEST_F(SettingsStoreTest, NamesThatAreNotPlainFileNamesAreRefused) {
  // The explicit length 5 keeps the NUL byte and the x after it; without it the string would end
  // at "nul" and be a valid name.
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
  // The longest permitted name is accepted, while one character more is in the refused list above.
  EXPECT_TRUE(SettingsStore::open(std::string(SettingsStore::MAX_NAME_LENGTH, 'a')).ok());
  EXPECT_TRUE(SettingsStore::open("Ab-9_z").ok());
}

}  // namespace
}  // namespace vexelon
