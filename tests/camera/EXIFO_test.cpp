/*
 * Builds small JPEG files in memory, byte by byte, and checks the orientation code that EXIFO
 * reads from them. A list of directory entries becomes a TIFF block, the block is wrapped in an
 * Exif segment, and that goes into a JPEG after whatever segments a case puts first; the result is
 * read through a fresh stream. An expected 0 stands for no orientation. Further tests cover the
 * search for the Exif segment, bad headers, truncation, and the stream's position and byte order,
 * and the last ones read photo files from the test data folders.
 */
#include "camera/EXIFO.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "support/ConsoleOn.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using Bytes = std::vector<uint8_t>;

// The left operand is taken by value, so the append changes a copy and the shared constants below
// stay intact through chains such as SOI + before + app1(...).
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One directory entry. The value field holds `value` as the field type's own width (BYTE,
// SHORT or 32 bits) from its first byte, unless `raw` gives the four bytes as they are.
struct Field {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value = 0;
  // Written in the order given, whatever the file's byte order, so a case that stores numbers here
  // must lay them out for its own order: {6, 0, 6, 0} is two SHORTs of 6 only in a little-endian
  // file.
  std::optional<std::array<uint8_t, 4>> raw = std::nullopt;
};

constexpr uint16_t ORIENTATION = 0x0112;

// Appends integers in the byte order chosen at construction. The wider writers are built on u8,
// which keeps only the low 8 bits of its argument, so they can pass shifted values without masking
// them.
class TiffWriter {
 public:
  explicit TiffWriter(bool little) : _little(little) {}
  void u8(uint32_t v) { _b.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    if (_little) {
      // The comma operator evaluates left to right, which fixes the order of the bytes; two
      // arguments of one function call would not give that guarantee.
      u8(v), u8(v >> 8);
    } else {
      u8(v >> 8), u8(v);
    }
  }
  void u32(uint32_t v) {
    if (_little) {
      // u16 drops the upper half of v by itself. In little-endian order 0xFFFFFFFD comes out as FD
      // FF FF FF, in big-endian order as FF FF FF FD.
      u16(v), u16(v >> 16);
    } else {
      u16(v >> 16), u16(v);
    }
  }
  // Moves the buffer out, so it has to be the last call on a writer.
  Bytes take() { return std::move(_b); }

 private:
  bool _little;
  Bytes _b;
};

// A TIFF structure with one directory at offset 8, followed by `data`, which therefore
// starts at offset dataOffset(fields.size()).
Bytes tiff(bool little, const std::vector<Field>& fields, const Bytes& data = {}) {
  TiffWriter w(little);
  // Both bytes of the mark are equal, so it comes out the same in either order: "II" or "MM".
  w.u16(little ? 0x4949 : 0x4D4D);
  w.u16(42);
  // Offsets count from the byte order mark, not from the start of the JPEG. The directory follows
  // the header directly: 2 bytes of mark, 2 of magic number and 4 of this offset make 8.
  w.u32(8);
  w.u16(static_cast<uint32_t>(fields.size()));
  for (const Field& f : fields) {
    w.u16(f.tag);
    w.u16(f.type);
    w.u32(f.count);
    if (f.raw) {
      for (uint8_t b : *f.raw) w.u8(b);
    } else if (f.type == 1 || f.type == 7) {
      // A single byte sits at the front of the field in both orders: 5 is stored as 05 00 00 00.
      // Writing it with u32 would put it last in a big-endian file.
      w.u8(f.value), w.u8(0), w.u16(0);
    } else if (f.type == 3) {
      // A SHORT also fills the field from the front, so a big-endian 6 is 00 06 00 00 and not 00
      // 00 00 06.
      w.u16(f.value), w.u16(0);
    } else {
      // Takes LONG and SLONG values, and also the offset of data too long for the field, as with
      // fractions and longer texts.
      w.u32(f.value);
    }
  }
  w.u32(0);  // no next directory
  return w.take() + data;
}

uint32_t dataOffset(size_t fieldCount) {
  // Header, entry count, 12 bytes an entry, and the link to the next directory. One entry gives
  // 26, two give 38, four give 62.
  return static_cast<uint32_t>(8 + 2 + 12 * fieldCount + 4);
}

Bytes app1(const Bytes& tiffBytes) {
  // The segment length counts its own two bytes and the six of the Exif identifier, but not the
  // marker. A directory with one entry and no data takes 26 bytes, giving 34. Only 16 bits are
  // stored, so the TIFF block may have at most 65527 bytes.
  const size_t length = 2 + 6 + tiffBytes.size();
  return Bytes{0xFF,
               0xE1,
               static_cast<uint8_t>(length >> 8),
               static_cast<uint8_t>(length),
               0x45,
               0x78,
               0x69,
               0x66,
               0x00,
               0x00} +
         tiffBytes;
}

const Bytes SOI = {0xFF, 0xD8};
// The declared length of 16 leaves out the two marker bytes, so the array holds 18.
const Bytes JFIF16 = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                      0x01, 0x01, 0x01, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00};
// A JFIF segment with a 2-byte extension: 18 bytes, not the 16 the reader skips.
const Bytes JFIF18 = {0xFF, 0xE0, 0x00, 0x12, 'J',  'F',  'I',  'F',  0x00, 0x01,
                      0x01, 0x01, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00, 0x12, 0x34};
const Bytes APP2 = {0xFF, 0xE2, 0x00, 0x06, 'I', 'C', 'C', 0x00};
const Bytes COM = {0xFF, 0xFE, 0x00, 0x07, 'h', 'e', 'l', 'l', 'o'};
// An XMP packet is an APP1 segment too, but not an Exif one.
const Bytes XMP = Bytes{0xFF, 0xE1, 0x00, 0x1F} +
                  Bytes{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e',
                        '.', 'c', 'o', 'm', '/', 'x', 'a', 'p', '/', '1', '.', '0', '/', 0};
// An APP1 segment that starts like an Exif one but is not.
const Bytes EXIF_LOOKALIKE = {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 1};

// `before` goes between the start marker and the Exif segment. The file ends in a bare marker,
// with no segment body and no image data behind it.
Bytes jpeg(const Bytes& tiffBytes, const Bytes& before = {}) {
  return SOI + before + app1(tiffBytes) + Bytes{0xFF, 0xDB};
}

// Adds no terminating zero; callers append it where the entry's count includes one.
Bytes ascii(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The smallest little-endian file with orientation 6, byte for byte.
const Bytes MINIMAL_LE = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x1C, 0x45, 0x78, 0x69, 0x66, 0x00, 0x00,
                          0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01,
                          0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
// The same content in big-endian order. As above, the file stops right after its only entry,
// without a link to a next directory.
const Bytes MINIMAL_BE = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x1C, 0x45, 0x78, 0x69, 0x66, 0x00, 0x00,
                          0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12,
                          0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00};

// Each call makes its own stream, so a position or byte order left by one case cannot reach the
// next.
int orientationOf(const Bytes& bytes) {
  ByteArray stream{bytes};
  return EXIFO::getOrientation(stream);
}

struct Case {
  const char* name;
  Bytes bytes;
  int expected;
};

std::vector<Case> cases() {
  const Field width{0x0100, 4, 1, 4000};
  // The text lies behind a directory of four entries, at offset 62. Its count of 6 is "Maker" and
  // a zero, which puts the model's text at 68.
  const Field make{0x010F, 2, 6, dataOffset(4)};
  const Field model{0x0110, 2, 8, dataOffset(4) + 6};
  // Where data starts after one or two entries: 26 and 38. Fractions need it because their 8 bytes
  // do not fit in the field, as in 27 / 4 = 6.75, which is cut to 6.
  const uint32_t after1 = dataOffset(1);
  const uint32_t after2 = dataOffset(2);
  // Cases with two orientation entries tell apart an entry that is passed over from one that ends
  // the walk. A 0, an empty text, 0 / 0 or an unknown type lets the second entry count; a 9, a
  // text that is no number, 6 / 0 or a list of two values gives 0 although a valid entry follows.
  return {
      {"little_endian", MINIMAL_LE, 6},
      {"big_endian", MINIMAL_BE, 6},
      {"built_little_endian", jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}})), 6},
      {"built_big_endian", jpeg(tiff(false, {{ORIENTATION, 3, 1, 6}})), 6},
      {"jfif_of_16_bytes_first", jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}}), JFIF16), 6},
      {"app0_of_18_bytes_first", jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}}), JFIF18), 6},
      {"app2_first", jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}}), APP2), 6},
      {"jfif_then_app2", jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}}), JFIF16 + APP2), 6},
      {"comment_first", jpeg(tiff(false, {{ORIENTATION, 3, 1, 8}}), COM), 8},
      {"xmp_first", jpeg(tiff(true, {{ORIENTATION, 3, 1, 3}}), XMP), 3},
      {"lookalike_first", jpeg(tiff(true, {{ORIENTATION, 3, 1, 3}}), EXIF_LOOKALIKE), 3},
      {"every_kind_first", jpeg(tiff(false, {{ORIENTATION, 3, 1, 5}}), JFIF18 + COM + APP2 + XMP),
       5},
      {"fill_bytes_before_a_marker",
       jpeg(tiff(true, {{ORIENTATION, 3, 1, 7}}), Bytes{0xFF, 0xFF} + COM), 7},
      {"image_data_before_exif",
       jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}}), Bytes{0xFF, 0xDA, 0x00, 0x02}), 0},
      {"segment_length_below_2",
       jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}}), Bytes{0xFF, 0xFE, 0x00, 0x01}), 0},
      {"segment_past_the_end", SOI + Bytes{0xFF, 0xE2, 0x40, 0x00, 'I', 'C', 'C'}, 0},
      {"fourth_entry",
       jpeg(tiff(false, {width, make, model, {ORIENTATION, 3, 1, 8}},
                 ascii("Maker") + Bytes{0} + ascii("Model X") + Bytes{0})),
       8},
      {"long", jpeg(tiff(true, {{ORIENTATION, 4, 1, 3}})), 3},
      {"long_big_endian", jpeg(tiff(false, {{ORIENTATION, 4, 1, 3}})), 3},
      {"byte", jpeg(tiff(false, {{ORIENTATION, 1, 1, 5}})), 5},
      {"undefined", jpeg(tiff(true, {{ORIENTATION, 7, 1, 2}})), 2},
      {"slong", jpeg(tiff(false, {{ORIENTATION, 9, 1, 6}})), 6},
      // Codes outside 1–8 are no orientation, and end the walk as any value does.
      {"negative_slong_is_none", jpeg(tiff(true, {{ORIENTATION, 9, 1, 0xFFFFFFFD}})), 0},
      {"nine_is_none", jpeg(tiff(true, {{ORIENTATION, 3, 1, 9}, {ORIENTATION, 3, 1, 6}})), 0},
      {"65535_is_none", jpeg(tiff(false, {{ORIENTATION, 3, 1, 65535}})), 0},
      {"text_9_is_none",
       jpeg(tiff(true, {{ORIENTATION, 2, 2, 0, std::array<uint8_t, 4>{'9', 0, 0, 0}}})), 0},
      {"rational_truncated",
       jpeg(tiff(true, {{ORIENTATION, 5, 1, after1}}, {27, 0, 0, 0, 4, 0, 0, 0})), 6},
      {"srational_toward_zero",
       jpeg(tiff(false, {{ORIENTATION, 10, 1, after1}},
                 {0xFF, 0xFF, 0xFF, 0xE5, 0xFF, 0xFF, 0xFF, 0xFC})),
       6},
      {"negative_srational_is_none",
       jpeg(tiff(false, {{ORIENTATION, 10, 1, after1}}, {0xFF, 0xFF, 0xFF, 0xE5, 0, 0, 0, 4})), 0},
      {"rational_zero_over_zero_absent",
       jpeg(tiff(true, {{ORIENTATION, 5, 1, after2}, {ORIENTATION, 3, 1, 8}}, Bytes(8, 0))), 8},
      {"rational_over_zero_ends_with_0",
       jpeg(tiff(true, {{ORIENTATION, 5, 1, after2}, {ORIENTATION, 3, 1, 8}},
                 {6, 0, 0, 0, 0, 0, 0, 0})),
       0},
      {"text_in_field",
       jpeg(tiff(true, {{ORIENTATION, 2, 2, 0, std::array<uint8_t, 4>{'6', 0, 0, 0}}})), 6},
      {"text_at_offset",
       jpeg(tiff(false, {{ORIENTATION, 2, 6, after1}}, Bytes{' ', '8', ' ', 0, 0, 0})), 8},
      {"text_not_a_number_ends_with_0",
       jpeg(tiff(true, {{ORIENTATION, 2, 2, 0, std::array<uint8_t, 4>{'x', 0, 0, 0}},
                        {ORIENTATION, 3, 1, 6}})),
       0},
      {"empty_text_absent",
       jpeg(tiff(true, {{ORIENTATION, 2, 1, 0, std::array<uint8_t, 4>{0, 0, 0, 0}},
                        {ORIENTATION, 3, 1, 6}})),
       6},
      {"value_0", jpeg(tiff(true, {{ORIENTATION, 3, 1, 0}})), 0},
      {"value_0_then_another", jpeg(tiff(false, {{ORIENTATION, 3, 1, 0}, {ORIENTATION, 3, 1, 6}})),
       6},
      {"list_ends_with_0",
       jpeg(tiff(true, {{ORIENTATION, 3, 2, 0, std::array<uint8_t, 4>{6, 0, 6, 0}},
                        {ORIENTATION, 3, 1, 6}})),
       0},
      {"unknown_type_passed_over",
       jpeg(tiff(true, {{ORIENTATION, 8, 1, 6}, {ORIENTATION, 3, 1, 3}})), 3},
      {"other_tags_only", jpeg(tiff(true, {width})), 0},
      {"no_entries", jpeg(tiff(true, {})), 0},
      {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'}, 0},
      {"empty", {}, 0},
      {"soi_only", SOI, 0},
      {"no_exif_id", SOI + Bytes{0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 1, 0x49, 0x49}, 0},
      {"entry_count_beyond_the_end", SOI + app1({0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 0xFF, 0xFF}), 0},
      // Hostile counts and offsets: each must end at the buffer's end, not allocate or loop.
      {"huge_short_list", jpeg(tiff(true, {{ORIENTATION, 3, 0xFFFFFFFF, after1}})), 0},
      {"huge_rational_list", jpeg(tiff(false, {{ORIENTATION, 10, 0xFFFFFFFF, 0xFFFFFFFF}})), 0},
      {"huge_text", jpeg(tiff(true, {{ORIENTATION, 2, 0xFFFFFFFF, after1}})), 0},
      {"offset_past_the_end", jpeg(tiff(true, {{ORIENTATION, 5, 1, 0xFFFFFFF0}})), 0},
  };
}

TEST(EXIFO, ReadsTheOrientationOfSyntheticFiles) {
  for (const Case& c : cases()) {
    // A mismatch does not stop the loop, so one run reports all failing cases by name.
    EXPECT_EQ(orientationOf(c.bytes), c.expected) << c.name;
  }
}

TEST(EXIFO, FindsTheExifSegmentOrSaysWhetherMoreBytesCouldHoldIt) {
  const Bytes late = jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}}), JFIF18 + COM + XMP);
  // The expected position is that of the length field, hence the 2 for the marker: 2 + 20 + 9 + 33
  // + 2 = 66. The segment is therefore found from 74 bytes on.
  const size_t segment = SOI.size() + JFIF18.size() + COM.size() + XMP.size() + 2;
  // Starts with an empty span, which must also count as PastEnd: a caller that has read nothing
  // yet cannot rule the segment out.
  for (size_t n = 0; n <= late.size(); ++n) {
    const EXIFO::SegmentAt at = EXIFO::findExifSegment(std::span<const uint8_t>(late).first(n), 0);
    // Found once the length field and the whole "Exif\0\0" are in.
    if (n >= segment + 8) {
      EXPECT_EQ(at.search, EXIFO::Search::Found) << n;
      EXPECT_EQ(at.position, segment) << n;
    } else {
      EXPECT_EQ(at.search, EXIFO::Search::PastEnd) << n;
    }
  }
  // Absent means that more bytes would not help: either image data begins before an Exif segment,
  // or the file does not start as a JPEG.
  const Bytes afterImageData = jpeg(tiff(true, {{ORIENTATION, 3, 1, 6}}), {0xFF, 0xDA, 0, 2});
  const Bytes notJpeg = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes* absent : {&afterImageData, &notJpeg}) {
    EXPECT_EQ(EXIFO::findExifSegment(*absent, 0).search, EXIFO::Search::Absent);
  }
}

TEST(EXIFO, WrongTiffHeaderIsLoggedAndGives0) {
  Bytes offset10 = MINIMAL_LE;
  // The TIFF block starts at index 12 and its directory offset at 16, low byte first here, so the
  // offset turns from 8 into 10.
  offset10[16] = 10;
  Bytes magic43 = MINIMAL_BE;
  // The magic number is at 14 and 15, high byte first here, so 42 becomes 43.
  magic43[15] = 43;
  // Needs a name: a temporary would be destroyed at the end of this statement, before the reads
  // whose output is compared.
  const ::vexelon::testing::ConsoleOn log;
  for (const Bytes& bytes : {offset10, magic43}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(orientationOf(bytes), 0);
    // Compares the whole output, so a second message would fail as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tiff header : error\n");
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(orientationOf(MINIMAL_LE), 6);
  // A correct header must log nothing, with the same console setting.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(EXIFO, EveryTruncationBeforeTheValueGives0) {
  // The SHORT value is the first two bytes of the last entry's value field.
  const size_t needed = MINIMAL_LE.size() - 2;
  // Both arrays have 34 bytes with the value at 30 and 31, so one limit of 32 serves for both.
  for (const Bytes* full : {&MINIMAL_LE, &MINIMAL_BE}) {
    for (size_t n = 0; n <= full->size(); ++n) {
      const Bytes prefix(full->begin(), full->begin() + static_cast<std::ptrdiff_t>(n));
      // With 32, 33 or 34 bytes the result is 6: the two unused bytes of the field may be missing.
      EXPECT_EQ(orientationOf(prefix), n < needed ? 0 : 6) << "first " << n << " bytes";
    }
  }
}

TEST(EXIFO, LeavesTheByteOrderTheHeaderGave) {
  ByteArray be{MINIMAL_BE};
  // Starts from the opposite order, so that Big afterwards can only come from reading the header.
  be.setEndian(Endian::Little);
  EXPECT_EQ(EXIFO::getOrientation(be), 6);
  EXPECT_EQ(be.endian(), Endian::Big);

  ByteArray le{MINIMAL_LE};
  EXPECT_EQ(EXIFO::getOrientation(le), 6);
  EXPECT_EQ(le.endian(), Endian::Little);
}

TEST(EXIFO, ReadsFromTheCurrentPosition) {
  ByteArray stream{Bytes{1, 2, 3} + MINIMAL_BE};
  // The start marker is now at index 3 and the TIFF block at 15. The directory must be looked for
  // at 15 + 8 = 23, so an offset taken from the start of the stream would miss it.
  stream.setPosition(3);
  EXPECT_EQ(EXIFO::getOrientation(stream), 6);
}

int orientationOfFile(const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes) {
    // Records the failure without leaving the function, so the return is still needed. The -1 lies
    // outside 0 to 8 and cannot match an expected code.
    ADD_FAILURE() << bytes.error().message;
    return -1;
  }
  ByteArray stream{*bytes};
  return EXIFO::getOrientation(stream);
}

TEST(EXIFO, ReadsRealFiles) {
  // The number in the file name is the expected code, with 0 for no orientation.
  for (int code = 0; code <= 8; ++code) {
    const std::string path =
        testdata::ORIENTATION + "/orientation_" + std::to_string(code) + ".jpg";
    VEXELON_REQUIRE_FILE(path);
    EXPECT_EQ(orientationOfFile(path), code) << path;
  }
  for (int code = 1; code <= 8; ++code) {
    const std::string path = testdata::GOEXIF + "/samples/f" + std::to_string(code) + "-exif.jpg";
    VEXELON_REQUIRE_FILE(path);
    EXPECT_EQ(orientationOfFile(path), code) << path;
  }
  const struct {
    std::string path;
    int expected;
  } known[] = {
      // Canon, little-endian, turned
      {testdata::GOEXIF + "/samples/2006-08-03-16-29-38-sep-2006-08-03-16-29-38a.jpg", 6},
      // iPhone, big-endian, after a JFIF segment
      {testdata::GOEXIF + "/samples/has-lens-info.jpg", 6},
      // Nikon, no orientation entry at all
      {testdata::GOEXIF + "/samples/2011-08-07-19-22-57-sep-2011-08-07-19-22-57a.jpg", 0},
      // orientation 1, after an APP2 segment
      {testdata::GOEXIF + "/samples/FailedHash-NoDate-sep-remembory.jpg", 1},
      // orientation 6 stored as SLONG, after a JFIF segment
      {testdata::PIXBUF + "/bug725582-testrotate.jpg", 6},
  };
  for (const auto& k : known) {
    VEXELON_REQUIRE_FILE(k.path);
    EXPECT_EQ(orientationOfFile(k.path), k.expected) << k.path;
  }
}

TEST(EXIFO, CameraSamplesGiveValidCodes) {
  const std::string dir = testdata::GOEXIF + "/samples";
  VEXELON_REQUIRE_FILE(dir);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // The comparison is case-sensitive, so a file ending in ".JPG" is neither read nor counted.
    if (entry.path().extension() != ".jpg") continue;
    ++files;
    const int code = orientationOfFile(entry.path().string());
    // Also catches the -1 of a file that could not be read.
    EXPECT_GE(code, 0) << entry.path();
    EXPECT_LE(code, 8) << entry.path();
  }
  // Without this, a folder with few or no matching files would pass with hardly anything checked.
  EXPECT_GT(files, 40);
}

TEST(EXIFO, CorruptFilesEndCleanly) {
  const struct {
    const char* name;
    int expected;
  } files[] = {
      {"huge_tag_exif.jpg", 0},
      {"max_uint32_exif.jpg", 0},
      // Its loop is in later directories; the first, after a Photoshop segment, holds 1.
      {"infinite_loop_exif.jpg", 1},
  };
  for (const auto& f : files) {
    const std::string path = testdata::GOEXIF + "/corrupt/" + f.name;
    VEXELON_REQUIRE_FILE(path);
    // The code is compared only once the read has returned, so an endless loop would show as a
    // test that does not finish.
    EXPECT_EQ(orientationOfFile(path), f.expected) << path;
  }
}

}  // namespace
}  // namespace vexelon
