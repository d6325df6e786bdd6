// Flushes that fail, or are cut short, and what they leave on disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/FileFaults.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/SettingsStoreFixture.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

// The new text must not reach the store's own name until it is complete: a flush that stops part
// way leaves the old bytes, no stray file, and the unsaved values still in the store.
TEST_F(SettingsStoreTest, AFailedFlushLeavesTheOldFileAndKeepsTheValues) {
  SettingsStore s = openOrFail();
  s.setInt("export_id", 5);
  ASSERT_TRUE(s.flush().ok());
  const std::string old = readRaw(storeFile());

  // A write that runs out of room part way (the file size limit works even for root).
  s.setString("padding", std::string(64 * 1024, 'p'));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; with the signal ignored, the write fails with an error
  // that flush can return.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards. The 64 KiB of padding
  // cannot fit in 4096 bytes.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is checked only after the limit and the handler are restored, so a failed assertion
  // cannot leave them in force for later tests.
  const Status failed = s.flush();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find(storeFile().string()), std::string::npos)
      << failed.error().message;
  EXPECT_EQ(readRaw(storeFile()), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});
  EXPECT_EQ(s.getString("padding").size(), 64U * 1024);
  // The padding is not set again: the failed flush must have left it waiting to be written.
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
  // One store goes through all the cases, so its two unsaved changes have to survive eight failed
  // flushes in a row before the last one succeeds.
  SettingsStore s = openOrFail();
  s.setInt("export_id", 5);
  ASSERT_TRUE(s.flush().ok());
  const std::string old = readRaw(storeFile());
  s.setInt("export_id", 6);
  s.setBool("COOKIE_TUTORIAL_SEEN", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(std::strerror(c.error)) + " at step " +
                 std::to_string(static_cast<int>(c.op)));
    // The fault lasts for one round of the loop. Giving the store's path as a prefix also covers a
    // temporary file whose name starts with it.
    const FileFaults fault({.op = c.op, .pathPrefix = storeFile().string(), .error = c.error});
    const Status failed = s.flush();
    ASSERT_FALSE(failed.ok());
    // Shows that the flush really reached the chosen step, and did not fail for some other reason
    // or try the step again.
    EXPECT_EQ(fault.fired(), 1);
    EXPECT_NE(failed.error().message.find(storeFile().string()), std::string::npos)
        << failed.error().message;
    EXPECT_NE(failed.error().message.find(std::strerror(c.error)), std::string::npos)
        << failed.error().message;
    EXPECT_EQ(readRaw(storeFile()), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});
    EXPECT_EQ(s.getInt("export_id"), 6);
    // A second store reads the disk and still sees 5, while the first holds 6 in memory.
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
    // The body runs in a child process. std::_Exit skips destructors, so nothing tidies up the
    // temporary file, much as in a real crash. Code 0 comes from the fault's action; reaching the
    // end gives 1 and fails the test, since the step was then never met.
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
  // The store's file and one leftover; three would mean that a flush had left an earlier crash's
  // file in place.
  ASSERT_EQ(left.size(), 2U);
  for (const std::string& name : left) {
    EXPECT_EQ(name.rfind("Vexelon.json", 0), 0U) << name;
  }

  ::testing::internal::CaptureStderr();
  // The leftover is neither read nor reported: the value is still 5, not the 6 that the crashed
  // flushes were writing.
  SettingsStore s = openOrFail();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(s.getInt("export_id"), 5);
  EXPECT_EQ(readRaw(storeFile()), good);
  s.setInt("export_id", 7);
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 7);
  // A flush that succeeds clears the leftover as well.
  EXPECT_EQ(entries(), std::vector<std::string>{"Vexelon.json"});

  // A crash during the very first write leaves no store at all: it starts empty.
  fs::remove(storeFile());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(openOrFail().has("export_id"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SettingsStoreTest, AStoreTooLargeToReadBackIsNotWritten) {
  SettingsStore s = openOrFail();
  s.setInt("export_id", 5);
  ASSERT_TRUE(s.flush().ok());
  const std::string old = readRaw(storeFile());

  // The value alone is as long as the largest file allowed, so with its key and quotes the text
  // must exceed the limit.
  s.setString("big", std::string(SettingsStore::MAX_FILE_BYTES, 'x'));
  const Status failed = s.flush();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find(storeFile().string()), std::string::npos)
      << failed.error().message;
  EXPECT_EQ(readRaw(storeFile()), old);
  EXPECT_EQ(s.getString("big").size(), SettingsStore::MAX_FILE_BYTES);
  // Removing the large value brings the store back under the limit, and the same store can be
  // flushed again.
  EXPECT_TRUE(s.remove("big"));
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 5);
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeMadeFailsTheFlushUntilItCan) {
  // A plain file where a parent folder is needed makes creating the settings folder fail, even for
  // root.
  const fs::path blocker = _dir / "blocker";
  writeRaw(blocker, "a file, not a folder");
  ::setenv("VEXELON_CONFIG_DIR", (blocker / "vexelon").c_str(), 1);
  // Opening succeeds although the folder is missing and cannot be made; the trouble shows only at
  // the flush.
  SettingsStore s = openOrFail();
  s.setInt("export_id", 3);
  const Status failed = s.flush();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find(blocker.string()), std::string::npos)
      << failed.error().message;
  EXPECT_EQ(readRaw(blocker), "a file, not a folder");

  fs::remove(blocker);
  // The same store tries again to make the folder, and writes the value it has held since the
  // failure.
  ASSERT_TRUE(s.flush().ok());
  EXPECT_EQ(openOrFail().getInt("export_id"), 3);
}

}  // namespace
}  // namespace vexelon
