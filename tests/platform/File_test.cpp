/*
 * Checks that readFile returns a file's exact bytes or an error that names the path and the cause.
 * Each test works in a temporary folder of its own, and expectErrorNaming holds the check that the
 * failures share.
 */
#include "platform/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vexelon {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    _dir = fs::temp_directory_path() /
           ("vexelon-file-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(_dir);
  }
  void TearDown() override {
    std::error_code ec;
    // Gives back access to the file that one test locks. The error code form is used because the
    // other tests have no such file, and that must not throw.
    fs::permissions(_dir / "locked", fs::perms::owner_all, ec);
    fs::remove_all(_dir, ec);
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = _dir / name;
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before its path is returned.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  fs::path _dir;
};

void expectErrorNaming(const Result<std::vector<uint8_t>>& r, const std::string& path,
                       const std::string& what) {
  ASSERT_FALSE(r.ok()) << path;
  EXPECT_NE(r.error().message.find(path), std::string::npos) << r.error().message;
  EXPECT_NE(r.error().message.find(what), std::string::npos) << r.error().message;
}

TEST_F(FileTest, ReadsTheWholeFileIncludingZeroBytes) {
  std::vector<uint8_t> bytes(200000);
  // The pattern runs through all 256 byte values, zeros among them, so reading that stops at a
  // zero byte would come out short.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  const std::string path = write("data.bin", bytes);
  Result<std::vector<uint8_t>> r = readFile(path);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, bytes);
  // An empty file is a success with no bytes, not an error.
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
  // A folder exists but cannot be read as a file, so its message differs from the one for a
  // missing path.
  expectErrorNaming(readFile(_dir.string()), _dir.string(), "directory");
}

TEST_F(FileTest, SpecialFilesAreRefusedWithoutBlocking) {
  // Opening a FIFO with no writer would wait forever.
  const std::string fifo = (_dir / "pipe").string();
  // The path exists and can be opened, so the refusal has to come from the kind of file.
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
  // The limit itself is allowed: 100 bytes fail at 99 and pass at 100.
  expectErrorNaming(readFile(path, 99), path, "too large");
  Result<std::vector<uint8_t>> r = readFile(path, 100);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 100u);
}

}  // namespace
}  // namespace vexelon
