/*
 * Checks reading whole files and the two ways of writing them: writeFileAtomically, which replaces
 * a file or on request keeps it, and writeNewFile, which takes only a free name. After a write,
 * the tests compare both the target's bytes and the folder's listing, since a leftover temporary
 * file counts as a failure too. FileFaults rules stand in for full disks, a killed process and a
 * rival writer at an exact step.
 */
#include "platform/base/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/FileFaults.h"
#include "support/Listing.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testing::entries;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run side by side apart. Many tests compare the
    // complete listing, so a stray file from another one would break them.
    _dir = fs::temp_directory_path() /
           ("vexelon-file-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(_dir);
  }
  void TearDown() override {
    std::error_code ec;
    // Only one test makes this file; the error code form lets the others pass over it without an
    // exception.
    fs::permissions(_dir / "locked", fs::perms::owner_all, ec);
    fs::remove_all(_dir, ec);
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = _dir / name;
    // The unnamed stream is closed at the end of the statement, so the content is complete when
    // the path goes back to the caller.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  fs::path _dir;
};

// An error has to tell the user which file and why, so both are looked for in the message; the
// rest of the wording stays free.
void expectErrorNaming(const Result<std::vector<uint8_t>>& r, const std::string& path,
                       const std::string& what) {
  ASSERT_FALSE(r.ok()) << path;
  EXPECT_NE(r.error().message.find(path), std::string::npos) << r.error().message;
  EXPECT_NE(r.error().message.find(what), std::string::npos) << r.error().message;
}

TEST_F(FileTest, ReadsTheWholeFileIncludingZeroBytes) {
  std::vector<uint8_t> bytes(200000);
  // Multiplying by 7 visits each of the 256 byte values in turn, zero included, so neither text
  // handling nor an early stop would go unnoticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  const std::string path = write("data.bin", bytes);
  Result<std::vector<uint8_t>> r = readFile(path);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, bytes);
  Result<std::vector<uint8_t>> empty = readFile(write("empty.bin", {}));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST_F(FileTest, MissingFilesAndDirectoriesAreErrorsNamingThePath) {
  expectErrorNaming(readFile((_dir / "nope.jpg").string()), (_dir / "nope.jpg").string(),
                    "not found");
  // A file used as a directory is missing too.
  const std::string file = write("plain", {1, 2, 3});
  expectErrorNaming(readFile(file + "/inside.jpg"), file + "/inside.jpg", "not found");
  // Reading a folder gets a message of its own, not the one for a missing file.
  expectErrorNaming(readFile(_dir.string()), _dir.string(), "directory");
}

TEST_F(FileTest, SpecialFilesAreRefusedWithoutBlocking) {
  // Opening a FIFO with no writer would wait forever.
  const std::string fifo = (_dir / "pipe").string();
  // The pipe is there and its mode allows reading, so only its type can be the ground for refusing
  // it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  expectErrorNaming(readFile(fifo), fifo, "not a regular file");
}

TEST_F(FileTest, UnreadableFilesAreErrorsNamingThePath) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string path = write("locked", {1, 2, 3});
  fs::permissions(path, fs::perms::none);
  expectErrorNaming(readFile(path), path, "cannot read");
}

TEST_F(FileTest, FilesOverTheLimitAreRefused) {
  const std::string path = write("hundred.bin", std::vector<uint8_t>(100, 9));
  // One byte over the limit is refused, while exactly the limit is read in full.
  expectErrorNaming(readFile(path, 99), path, "too large");
  Result<std::vector<uint8_t>> r = readFile(path, 100);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 100u);
}

TEST_F(FileTest, AtomicWritesReplaceTheWholeFileAndLeaveNoTemporary) {
  // The old content is longer than the new one: writing over it in place without cutting it off
  // would leave "new!!!".
  const std::string path = write("out.json", {'o', 'l', 'd', '!', '!', '!'});
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  ASSERT_TRUE(writeFileAtomically(path, bytes).ok());
  Result<std::vector<uint8_t>> back = readFile(path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, bytes);
  EXPECT_EQ(entries(_dir), std::vector<std::string>{"out.json"});
  // The temporary file's mode carries over when it takes the target's name, so the owner must
  // still be able to write the result.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST_F(FileTest, FailedAtomicWritesNameThePathAndChangeNothing) {
  const std::string missingDir = (_dir / "no-such-folder" / "out.png").string();
  // The parent folder is not created on the way; the listing at the end of this test would show
  // it.
  Status r = writeFileAtomically(missingDir, std::vector<uint8_t>{1});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find(missingDir), std::string::npos) << r.error().message;

  // A folder under the target's name cannot be replaced by a file. The error says so, and the
  // folder stays.
  fs::create_directory(_dir / "taken");
  const std::string dirPath = (_dir / "taken").string();
  Status onDir = writeFileAtomically(dirPath, std::vector<uint8_t>{1});
  ASSERT_FALSE(onDir.ok());
  EXPECT_NE(onDir.error().message.find("directory"), std::string::npos) << onDir.error().message;
  EXPECT_TRUE(fs::is_directory(dirPath));
  EXPECT_EQ(entries(_dir), std::vector<std::string>{"taken"});
}

// With Existing::Keep a name already in use is an error, unlike in writeNewFile, which reports it
// as a plain false.
TEST_F(FileTest, WritesThatKeepAnExistingFileFailAndChangeNothing) {
  const std::string path = write("out.png", {'m', 'i', 'n', 'e'});
  const Status r = writeFileAtomically(path, std::vector<uint8_t>{1, 2}, Existing::Keep);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find(path), std::string::npos) << r.error().message;
  EXPECT_EQ(readFile(path).value(), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(entries(_dir), std::vector<std::string>{"out.png"});

  // On a free name the same option writes as usual.
  const std::string fresh = (_dir / "new.png").string();
  ASSERT_TRUE(writeFileAtomically(fresh, std::vector<uint8_t>{3}, Existing::Keep).ok());
  EXPECT_EQ(readFile(fresh).value(), std::vector<uint8_t>{3});
}

// A child process is killed in the middle of a write and leaves its temporary file behind. A later
// write to another name in the same folder has to clear that away, and must leave alone files that
// only look like it.
TEST_F(FileTest, TemporariesOfKilledWritersAreRemovedByTheNextWriteThere) {
  const std::string target = (_dir / "x.png").string();
  // Output still in the buffers would be copied into the child by fork() and might be printed
  // twice.
  std::fflush(nullptr);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child must not return into the test framework. It dies in the rule's action, or else
  // reaches _exit, which the parent sees as a normal end and reports as a failure.
  if (writer == 0) {
    // Killed in the middle of writing, as a SIGKILL would.
    const FileFaults dies({FileFaults::Op::Write, _dir.string(), 0, 1, 0,
                           [](const std::string&) { ::raise(SIGKILL); }});
    (void)writeFileAtomically(target, std::vector<uint8_t>(1000, 7));
    ::_exit(0);
  }
  int status = 0;
  // Waiting also reaps the child. Until then its process id still counts as in use, and the
  // leftover would look like the work of a living writer.
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const std::vector<std::string> left = entries(_dir);
  ASSERT_EQ(left.size(), 1U);
  // A temporary file's name is the target's name, ".tmp-", the writer's process id, a dash and a
  // random ending.
  const std::string debris = "x.png.tmp-" + std::to_string(writer) + "-";
  // rfind from position 0 can match only at the start, so 0 means that the name begins with the
  // prefix.
  EXPECT_EQ(left.front().rfind(debris, 0), 0U) << left.front();

  // Not debris: a living process's temporary, a file of another pattern, and a temporary whose
  // process id is gone but which is still held open (another pid namespace's writer).
  write("y.png.tmp-1-Ab12Cd", {1});
  // Both names carry the dead writer's id, but the ending is too short in one and followed by more
  // text in the other, so neither fits the pattern.
  write("notes.tmp-" + std::to_string(writer) + "-short", {1});
  write("notes.tmp-" + std::to_string(writer) + "-Ab12Cd.bak", {1});
  // The descriptor stays open until after the next write, since being held open is what has to
  // protect this file.
  auto held = createTemporaryFile((_dir / "z.png").string());
  ASSERT_TRUE(held.ok());
  const std::string heldName = "z.png.tmp-" + std::to_string(writer) + "-Zz99Yy";
  // Renaming changes only the name; the open descriptor still belongs to the same file, which now
  // seems to come from the dead process.
  fs::rename(held->path, _dir / heldName);

  // The target is other.png, not x.png, so the clearing has to cover the whole folder and not just
  // temporaries of the same target.
  ASSERT_TRUE(writeFileAtomically((_dir / "other.png").string(), std::vector<uint8_t>{1}).ok());
  const std::vector<std::string> kept = {
      heldName, "notes.tmp-" + std::to_string(writer) + "-Ab12Cd.bak",
      "notes.tmp-" + std::to_string(writer) + "-short", "other.png", "y.png.tmp-1-Ab12Cd"};
  // The names contain a process id, so they are sorted at run time to match the sorted listing.
  std::vector<std::string> sortedKept = kept;
  std::sort(sortedKept.begin(), sortedKept.end());
  EXPECT_EQ(entries(_dir), sortedKept);
  ::close(held->fd);
}

// The answer has three forms: true when the file landed, false when the name was taken, and an
// error when the write itself failed.
TEST_F(FileTest, NewFilesTakeOnlyAFreeNameAndNeverReplaceAnything) {
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  const std::string fresh = (_dir / "fresh.zip").string();
  Result<bool> landed = writeNewFile(fresh, bytes);
  ASSERT_TRUE(landed.ok()) << landed.error().message;
  EXPECT_TRUE(*landed);
  EXPECT_EQ(readFile(fresh).value(), bytes);

  // Whatever holds the name keeps it: a file, a folder, a link to nowhere.
  const std::string file = write("file.zip", {'o', 'l', 'd'});
  fs::create_directory(_dir / "folder.zip");
  fs::create_symlink(_dir / "nowhere", _dir / "link.zip");
  for (const std::string name : {"fresh.zip", "file.zip", "folder.zip", "link.zip"}) {
    SCOPED_TRACE(name);
    Result<bool> again = writeNewFile((_dir / name).string(), std::vector<uint8_t>{'x'});
    // A taken name is an ordinary outcome, so the call succeeds and only its value says that
    // nothing was written.
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_FALSE(*again);
  }
  EXPECT_EQ(readFile(fresh).value(), bytes);
  EXPECT_EQ(readFile(file).value(), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(fs::is_directory(_dir / "folder.zip"));
  // The link's target must not have come into being, which would happen if the write followed the
  // link.
  EXPECT_FALSE(fs::exists(_dir / "nowhere"));
  EXPECT_EQ(entries(_dir),
            (std::vector<std::string>{"file.zip", "folder.zip", "fresh.zip", "link.zip"}));
}

// Looking for the name before writing is not enough, as it can be taken while the bytes are being
// written. The step that puts the file in place has to refuse a name in use.
TEST_F(FileTest, ANewFileTakenByAnotherWriterInTheLastInstantIsLeftToIt) {
  const std::string path = (_dir / "raced.zip").string();
  using Op = FileFaults::Op;
  // The other writer puts its file in place just before ours would land.
  const FileFaults race(
      {.op = Op::Rename, .pathPrefix = path, .error = 0, .action = [](const std::string& to) {
         std::ofstream(to, std::ios::binary) << "theirs";
       }});
  Result<bool> landed = writeNewFile(path, std::vector<uint8_t>{'o', 'u', 'r', 's'});
  // Losing the race is reported like a name that was taken all along: no error, just false.
  ASSERT_TRUE(landed.ok()) << landed.error().message;
  EXPECT_FALSE(*landed);
  // Without this, a rival file that never appeared at the right step could go unnoticed.
  EXPECT_EQ(race.fired(), 1);
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  EXPECT_EQ(readFile(path).value(), theirs);
  // Our own temporary file is gone as well, although the write did not land.
  EXPECT_EQ(entries(_dir), std::vector<std::string>{"raced.zip"});

  // A failure at any step is an error naming the path, and leaves nothing behind.
  for (const Op op : {Op::Create, Op::Write, Op::Sync, Op::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    const std::string other = (_dir / "other.zip").string();
    // Made anew in each round for one step. The rule for the race is still in scope but has
    // another path prefix, so it does not interfere.
    const FileFaults fault({.op = op, .pathPrefix = other, .error = ENOSPC});
    Result<bool> failed = writeNewFile(other, std::vector<uint8_t>{1, 2, 3});
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find(other), std::string::npos) << failed.error().message;
    // Neither other.zip nor a temporary file may remain, whichever step failed.
    EXPECT_EQ(entries(_dir), std::vector<std::string>{"raced.zip"});
  }
}

}  // namespace
}  // namespace vexelon
