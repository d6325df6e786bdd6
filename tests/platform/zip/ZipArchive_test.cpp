/*
 * Checks makeZip and readZip from two sides: the archives go to the external unzip program and to
 * a small reader of the central directory, and those with several files also come back through
 * readZip. The fixture gives a test its own temporary directory, where write() puts the bytes for
 * unzip to open. Refusals are checked as failed results, with the wording tested for archives that
 * cannot be read. The fixture's tests need /usr/bin/unzip on the machine.
 */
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

// Tries each offset for the signature 0x02014b50 and reads the little-endian fields at their fixed
// places after it. The result is empty for no signature, a second one, or a name running past the
// end, so ASSERT_TRUE(entry) also checks that there is just one entry.
std::optional<CentralEntry> onlyCentralEntry(const std::vector<uint8_t>& zip) {
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(zip[at] | zip[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  std::optional<CentralEntry> found;
  // The fixed part of the record is 46 bytes, so this bound covers each read but the name's, which
  // is checked below. As a sum it also holds for short input, where size() - 46 would wrap round.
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
    // The process id and the test's name keep runs and tests going on at the same time out of each
    // other's files.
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
    // The name is fixed, so a second call replaces the first archive. The stream closes, and so
    // flushes, as the function returns: the caller gets the path once the bytes are written.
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
  // Thirty bytes 400 times over, and the 256 below, make 12,256. The repeats let deflate get under
  // a quarter of that, 3064 bytes, as a test below expects.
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
  // The characters outside ASCII take two, three and four UTF-8 bytes, and the middle name has a
  // slash inside, which is allowed where one at the end is refused.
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
  // The name with a NUL needs its length of 7 given, or the string would end after the first
  // letter and be a good name. A slash at the end is how ZIP marks a folder.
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

TEST_F(ZipArchiveTest, SeveralFilesStoredOrDeflatedComeBackInOrderAndUnzipAgrees) {
  const std::vector<uint8_t> text = compressibleContent();
  std::vector<uint8_t> photo(70'000);
  // Takes bits 24 to 31 of the product: i = 1 gives 0x9E3779B1 and the byte 0x9E, i = 2 the byte
  // 0x3C.
  for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint8_t>(i * 2654435761U >> 24);
  // The empty file asks for deflate too, and the loop below expects that flag back, so the method
  // must survive even with no bytes to pack.
  const std::vector<ZipEntry> entries = {
      {"photo.jpg", photo, false}, {"project.json", text, true}, {"empty", {}, true}};
  auto zip = makeZip(entries);
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  const auto test = runProcess({"/usr/bin/unzip", "-t", write(*zip)});
  EXPECT_EQ(test.status, 0) << test.out << test.err;
  const auto listing = runProcess({"/usr/bin/unzip", "-v", write(*zip)});
  EXPECT_NE(listing.out.find("Stored"), std::string::npos) << listing.out;

  auto back = readZip(*zip);
  ASSERT_TRUE(back.ok()) << back.error().message;
  ASSERT_EQ(back->size(), 3U);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ((*back)[i].name, entries[i].name);
    EXPECT_EQ((*back)[i].bytes, entries[i].bytes);
    EXPECT_EQ((*back)[i].deflate, entries[i].deflate);
  }
  EXPECT_FALSE(makeZip(std::vector<ZipEntry>{{"a", {1}, true}, {"a", {2}, true}}).ok());
}

TEST(ZipArchiveErrors, ArchivesThatAreDamagedOrTooBigAreRefusedUnread) {
  std::vector<uint8_t> content(5000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i % 251);
  auto made = makeZip(std::vector<ZipEntry>{{"a.bin", content, false}, {"b.bin", {7, 8}, true}});
  ASSERT_TRUE(made.ok()) << made.error().message;
  const std::vector<uint8_t> good = *made;
  std::vector<uint8_t> flipped = good;
  // Turns content[2500] from 241 into 177. Stored bytes have no deflate stream to break, so only a
  // check of the contents can notice.
  flipped[30 + 5 + 2500] ^= 0x40;  // inside a.bin's stored bytes, after its 30-byte header and name
  // The ZIP directory lies at the end, so this half, which stops inside a.bin, has none of it.
  const std::vector<uint8_t> cut(good.begin(),
                                 good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // In order: files, bytes in one file, bytes in all. The last two cases sit one below the need:
    // 4999 for a.bin's 5000, and 5001 for the 5002 of both files.
    ZipLimits limits;
    const char* says;
  } cases[] = {
      {"a flipped byte", flipped, {}, "damaged"},
      {"half an archive", cut, {}, "ZIP archive"},
      {"no archive", text, {}, "ZIP archive"},
      {"nothing", {}, {}, "ZIP archive"},
      {"too many files", good, {1, 1 << 20, 1 << 20}, "more than the 1"},
      {"a file too big", good, {8, 4999, 1 << 20}, "a.bin unpacks to more"},
      {"too much in all", good, {8, 5000, 5001}, "b.bin unpacks to more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = readZip(c.bytes, c.limits);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
  }
  // Limits that equal the contents still pass.
  auto fine = readZip(good, {2, 5000, 5002});
  ASSERT_TRUE(fine.ok()) << fine.error().message;
  EXPECT_EQ((*fine)[0].bytes, content);
}

}  // namespace
}  // namespace vexelon
