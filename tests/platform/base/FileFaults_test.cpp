/*
 * Checks the rules that make file operations fail on demand, and through them that an atomic write
 * is all or nothing. A rule is in force while its FileFaults object lives; it picks operations by
 * step and path prefix, and may skip some, fail a number of them or run an action. The tests arm a
 * rule, write through put() and then look at the result, the folder and the rule's own count.
 */
#include "platform/base/FileFaults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/File.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using Op = FileFaults::Op;

class FileFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("vexelon-faults-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a run that was cut short may have left a folder of the same
    // name.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(_dir)) names.push_back(e.path().filename());
    // A folder is listed in no fixed order; sorting makes the comparison stable.
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string text(const fs::path& p) {
    // A file that is missing reads as an empty string here, so the tests compare with text that is
    // not empty.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static Status put(const fs::path& p, const std::string& s) {
    return writeFileAtomically(p.string(), {reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  }
  fs::path _dir;
};

TEST_F(FileFaultsTest, AnAtomicWriteFailingAtAnyStepNamesTheCauseAndChangesNothing) {
  struct Case {
    Op op;
    int error;
  };
  const Case cases[] = {{Op::Create, ENOSPC}, {Op::Create, EDQUOT}, {Op::Write, ENOSPC},
                        {Op::Write, EIO},     {Op::Write, EDQUOT},  {Op::Sync, ENOSPC},
                        {Op::Sync, EIO},      {Op::Rename, EIO},    {Op::Rename, ENOSPC}};
  const fs::path path = _dir / "out.json";
  // Written before a rule is armed, so that there is a whole file the failing writes could damage.
  ASSERT_TRUE(put(path, "old and whole").ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(std::strerror(c.error)) + " at step " +
                 std::to_string(static_cast<int>(c.op)));
    // Lives for one round, so each case meets a single rule.
    const FileFaults fault({.op = c.op, .pathPrefix = path.string(), .error = c.error});
    const Status s = put(path, "new");
    ASSERT_FALSE(s.ok());
    // Shows that the failure came from the rule and not from something else in the folder.
    EXPECT_EQ(fault.fired(), 1);
    EXPECT_NE(s.error().message.find(path.string()), std::string::npos) << s.error().message;
    EXPECT_NE(s.error().message.find(std::strerror(c.error)), std::string::npos)
        << s.error().message;
    EXPECT_EQ(text(path), "old and whole");
    // The folder holds the target alone, so a failed write has also removed its temporary file.
    EXPECT_EQ(entries(), std::vector<std::string>{"out.json"});
  }
  ASSERT_TRUE(put(path, "new").ok());
  EXPECT_EQ(text(path), "new");
}

// With skip 1 and count 2 the first rename of a.txt passes, the next two fail and the fourth
// passes. The write to b.txt in between lies outside the prefix and uses up neither number.
TEST_F(FileFaultsTest, ARuleFailsOnlyItsCountAfterItsSkipAndOnlyUnderItsPrefix) {
  const fs::path a = _dir / "a.txt";
  const fs::path b = _dir / "b.txt";
  {
    const FileFaults fault(
        {.op = Op::Rename, .pathPrefix = a.string(), .error = EIO, .count = 2, .skip = 1});
    EXPECT_TRUE(put(a, "1").ok());
    EXPECT_FALSE(put(a, "2").ok());
    EXPECT_TRUE(put(b, "other path").ok());
    EXPECT_FALSE(put(a, "3").ok());
    EXPECT_TRUE(put(a, "4").ok());
    EXPECT_EQ(fault.fired(), 2);
  }
  EXPECT_EQ(text(a), "4");
  {
    // A count of -1 does not run out: the rule goes on failing until its scope ends.
    const FileFaults always({.op = Op::Sync, .pathPrefix = _dir.string(), .count = -1});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(put(b, "never").ok());
  }
  EXPECT_EQ(text(b), "other path");
  EXPECT_TRUE(put(b, "after the rule").ok());
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FileFaultsTest, OperationsOnOtherThreadsAreSeenAndActionsRunWhereTheyHappen) {
  const fs::path path = _dir / "from-a-worker.bin";
  std::thread::id ranOn;
  const FileFaults fault(
      {.op = Op::Write,
       .pathPrefix = _dir.string(),
       .error = ENOSPC,
       .action = [&](const std::string&) { ranOn = std::this_thread::get_id(); }});
  // Starts as a success, so the failure seen below must have come from the worker.
  Status s = Ok{};
  std::thread worker([&] { s = put(path, "x"); });
  // Taken before join(), after which the thread object no longer has the worker's id.
  const std::thread::id workerId = worker.get_id();
  // Joining also orders the memory: s and ranOn are written by the worker and may be read here
  // only after it has ended.
  worker.join();
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(ranOn, workerId);
  EXPECT_TRUE(entries().empty());

  // An action alone fails nothing.
  const FileFaults watch({.op = Op::Rename, .pathPrefix = path.string(), .error = 0});
  // The first rule is still in scope, but its single failure is spent, so this write gets through
  // while the second rule only counts it.
  EXPECT_TRUE(put(path, "y").ok());
  EXPECT_EQ(watch.fired(), 1);
}

}  // namespace
}  // namespace vexelon
