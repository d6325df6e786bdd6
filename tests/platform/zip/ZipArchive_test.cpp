#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/RunProcess.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testing::runProcess;

// The one entry as the central directory records it, read straight from the bytes so that the
// check does not depend on how a tool prints names in the current locale.
struct CentralEntry {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  std::string name;
};

std::optional<CentralEntry> onlyCentralEntry(const std::vector<uint8_t>& zip) {
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(zip[at] | zip[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  std::optional<CentralEntry> found;
  for (size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (u32(at) != 0x02014b50) continue;
    if (found) return std::nullopt;  // more than one entry
    CentralEntry entry{u16(at + 8), u16(at + 10), u32(at + 20), u32(at + 24), {}};
    const size_t nameLength = u16(at + 28);
    if (at + 46 + nameLength > zip.size()) return std::nullopt;
    entry.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                      zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
    found = entry;
  }
  return found;
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("vexelon-zip-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(_dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }
  std::string write(const std::vector<uint8_t>& bytes) {
    const fs::path path = _dir / "archive.zip";
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  fs::path _dir;
};

std::vector<uint8_t> compressibleContent() {
  std::vector<uint8_t> content;
  const std::string line = "0 400 m 72 400 l 72 328 l h f\n";
  for (int i = 0; i < 400; ++i) content.insert(content.end(), line.begin(), line.end());
  for (int i = 0; i < 256; ++i) content.push_back(static_cast<uint8_t>(i));  // every byte value
  return content;
}

TEST_F(ZipArchiveTest, OneDeflatedEntryThatUnzipReadsBackExactly) {
  const std::vector<uint8_t> content = compressibleContent();
  auto zip = makeZip("Vexelon_EXPORT_7.pdf", content);
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  const std::string path = write(*zip);

  const auto test = runProcess({"/usr/bin/unzip", "-t", path});
  EXPECT_EQ(test.status, 0) << test.out << test.err;
  EXPECT_NE(test.out.find("testing: Vexelon_EXPORT_7.pdf"), std::string::npos) << test.out;
  EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;

  const auto listing = runProcess({"/usr/bin/unzip", "-v", path});
  EXPECT_NE(listing.out.find("Defl:"), std::string::npos) << listing.out;

  const auto extracted = runProcess({"/usr/bin/unzip", "-p", path, "Vexelon_EXPORT_7.pdf"});
  EXPECT_EQ(extracted.status, 0);
  EXPECT_EQ(extracted.out, std::string(content.begin(), content.end()));

  const auto entry = onlyCentralEntry(*zip);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->method, 8);  // deflate
  EXPECT_EQ(entry->size, content.size());
  EXPECT_LT(entry->compressedSize, content.size() / 4);
  EXPECT_EQ(entry->name, "Vexelon_EXPORT_7.pdf");
}

TEST_F(ZipArchiveTest, NamesAreStoredAsFlaggedUtf8) {
  const std::vector<uint8_t> content = {'p', 'd', 'f'};
  for (const std::string name : {"Vexelon_EXPORT_\u00e9t\u00e9.pdf", "\u5bfc\u51fa/\u56fe.pdf",
                                 "Vexelon_EXPORT_\U0001F3A8.pdf"}) {
    SCOPED_TRACE(name);
    auto zip = makeZip(name, content);
    ASSERT_TRUE(zip.ok()) << zip.error().message;
    const auto test = runProcess({"/usr/bin/unzip", "-t", write(*zip)});
    EXPECT_EQ(test.status, 0) << test.out << test.err;
    const auto entry = onlyCentralEntry(*zip);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, name);
    EXPECT_TRUE(entry->flags & 0x0800) << "language encoding flag (UTF-8) missing";
    EXPECT_EQ(entry->method, 8);
  }
}

TEST_F(ZipArchiveTest, EmptyContentIsAnEmptyFile) {
  auto zip = makeZip("empty.pdf", {});
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  const std::string path = write(*zip);
  EXPECT_EQ(runProcess({"/usr/bin/unzip", "-t", path}).status, 0);
  const auto extracted = runProcess({"/usr/bin/unzip", "-p", path, "empty.pdf"});
  EXPECT_EQ(extracted.status, 0);
  EXPECT_EQ(extracted.out, "");
}

TEST(ZipArchiveErrors, BadNamesAreRefused) {
  const std::vector<uint8_t> content = {1, 2, 3};
  const std::string cases[] = {
      "",
      "folder/",
      std::string("a\0b.pdf", 7),
      "latin1_\xe9t\xe9.pdf",        // not UTF-8
      "overlong_\xc0\xaf.pdf",       // overlong '/'
      "surrogate_\xed\xa0\x80.pdf",  // UTF-16 surrogate
      "cut_\xe2\x82",                // truncated sequence at the end
  };
  for (const std::string& name : cases) {
    auto zip = makeZip(name, content);
    EXPECT_FALSE(zip.ok()) << "accepted: " << name;
    if (!zip.ok()) {
      EXPECT_FALSE(zip.error().message.empty());
    }
  }
}

}  // namespace
}  // namespace vexelon
