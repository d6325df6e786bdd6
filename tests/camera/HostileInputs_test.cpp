// Whatever a user picks as a photo, the reading path gives a clear error or a whole photo: no
// crash, no hang, no partial picture, and no memory taken for pictures the data cannot hold.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera/EXIFO.h"
#include "camera/PhotoReader.h"
#include "platform/base/File.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageEncoder.h"
#include "support/ChildRun.h"
#include "support/HeifCodedSizeEdit.h"
#include "support/HeifWriter.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testdata::AFL_TESTCASES;
using testdata::ORIENTATION;
using testdata::PIXBUF;
using testing::runInChild;

constexpr int64_t MB = int64_t{1} << 20;
// What refusing a file may cost: far below any picture near the cap (600 MB of pixels).
constexpr int64_t REFUSAL_MEMORY = 64 * MB;
// The address space a refusal may use beyond the child's start, outside AddressSanitizer.
constexpr int64_t REFUSAL_ADDRESS_SPACE = 256 * MB;

std::vector<uint8_t> bytesOf(const std::string& path) {
  Result<std::vector<uint8_t>> r = readFile(path);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? std::move(r).value() : std::vector<uint8_t>{};
}

// A picture with detail everywhere, so that damage anywhere changes its coded data.
BitmapData pattern(int w, int h) {
  BitmapData b = BitmapData::create(w, h, false).value();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel(x, y, static_cast<uint32_t>((x * 37) ^ (y * 91) ^ (x * y)) * 0x010203u);
    }
  }
  return b;
}

std::vector<uint8_t> smallJpeg() {
  return encodeJpeg(pattern(64, 48)).value();
}
std::vector<uint8_t> smallPng() {
  return encodePng(pattern(64, 48)).value();
}

// How readPhoto ended, as one line a child can report.
std::string readPhotoReport(std::span<const uint8_t> bytes) {
  const Result<Photo> p = readPhoto(bytes);
  if (!p.ok()) return "error: " + p.error().message;
  return "decoded " + std::to_string(p->picture.width()) + " x " +
         std::to_string(p->picture.height());
}

size_t findMarker(const std::vector<uint8_t>& jpeg, uint8_t marker) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  }
  ADD_FAILURE() << "no marker " << std::hex << int{marker};
  return 0;
}

uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void putBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Offset of a PNG chunk's length field; the file must have the chunk.
size_t findChunk(const std::vector<uint8_t>& png, const char* type) {
  for (size_t pos = 8; pos + 8 <= png.size();) {
    if (std::memcmp(&png[pos + 4], type, 4) == 0) return pos;
    pos += 12 + ((size_t{png[pos]} << 24) | (size_t{png[pos + 1]} << 16) |
                 (size_t{png[pos + 2]} << 8) | png[pos + 3]);
  }
  ADD_FAILURE() << "no chunk " << type;
  return 8;
}

// Recomputes the checksum of the chunk at pos, so that a change inside it is read as meant.
void fixChunkCrc(std::vector<uint8_t>& png, size_t pos) {
  const size_t length = (size_t{png[pos]} << 24) | (size_t{png[pos + 1]} << 16) |
                        (size_t{png[pos + 2]} << 8) | png[pos + 3];
  putBigEndian32(&png[pos + 8 + length], crc32(&png[pos + 4], length + 4));
}

// A real small JPEG whose frame header declares w x h: the data stays that of 64 x 48.
std::vector<uint8_t> jpegDeclaring(int w, int h) {
  std::vector<uint8_t> jpeg = smallJpeg();
  const size_t sof = findMarker(jpeg, 0xC0);
  jpeg[sof + 5] = static_cast<uint8_t>(h >> 8);
  jpeg[sof + 6] = static_cast<uint8_t>(h);
  jpeg[sof + 7] = static_cast<uint8_t>(w >> 8);
  jpeg[sof + 8] = static_cast<uint8_t>(w);
  return jpeg;
}

// A real small PNG whose header declares w x h, with a valid checksum.
std::vector<uint8_t> pngDeclaring(int w, int h) {
  std::vector<uint8_t> png = smallPng();
  const size_t ihdr = findChunk(png, "IHDR");
  putBigEndian32(&png[ihdr + 8], static_cast<uint32_t>(w));
  putBigEndian32(&png[ihdr + 12], static_cast<uint32_t>(h));
  fixChunkCrc(png, ihdr);
  return png;
}

TEST(HostileInputs, DecompressionBombsAreRefusedBeforeAllocating) {
  struct Bomb {
    std::string name;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  std::vector<Bomb> bombs;
  for (const char* file : {"/issue205.jpg", "/large.jpg", "/large.png"}) {
    VEXELON_REQUIRE_FILE(PIXBUF + file);
    bombs.push_back({file, bytesOf(PIXBUF + file), "too large"});
  }
  // Just under the cap (144 of 150 million pixels), with the data of a tiny picture.
  bombs.push_back({"near-cap JPEG header", jpegDeclaring(12000, 12000), "too short to hold"});
  bombs.push_back({"near-cap PNG header", pngDeclaring(12000, 12000), "too short to hold"});
  // A HEIC whose coded picture is not the one its header declares (364 x 200): the codec would
  // allocate the coded one.
  const std::vector<uint8_t> heic = testing::writeHeif(pattern(364, 200), 1).value();
  ASSERT_EQ(readPhotoReport(heic), "decoded 364 x 200");
  bombs.push_back({"HEIC coded at 26725 x 26979", testing::withCodedSize(heic, 26725, 26979),
                   "coded picture size 26725 x 26979 is too large"});
  bombs.push_back({"HEIC coded at 728 x 400", testing::withCodedSize(heic, 728, 400),
                   "declares 364 x 200 pixels but its coded data holds 728 x 400"});
  // The same for AV1, whose sequence header declares the largest frame: 20000 x 20000 is
  // within libheif's own limit (32768 a side), not within ours.
  const std::vector<uint8_t> avif =
      testing::writeHeif(pattern(364, 200), 1, {}, heif_compression_AV1).value();
  ASSERT_EQ(readPhotoReport(avif), "decoded 364 x 200");
  bombs.push_back({"AVIF coded at 20000 x 20000", testing::withAv1CodedSize(avif, 20000, 20000),
                   "coded picture size 20000 x 20000 is too large"});
  const std::string kept = std::string(VEXELON_FUZZ_REGRESSIONS) +
                           "/PhotoReader/heic-coded-far-larger-than-its-header.heic";
  bombs.push_back({kept, bytesOf(kept), "coded picture size 26725 x 26979 is too large"});

  for (const Bomb& b : bombs) {
    const testing::ChildOutcome out =
        runInChild([&] { return readPhotoReport(b.bytes); }, REFUSAL_ADDRESS_SPACE);
    ASSERT_TRUE(out.finished) << b.name << " crashed or hung";
    EXPECT_EQ(out.report.rfind("error: ", 0), 0u) << b.name << ": " << out.report;
    EXPECT_NE(out.report.find(b.why), std::string::npos) << b.name << ": " << out.report;
    EXPECT_LT(out.peakGrowthBytes, REFUSAL_MEMORY)
        << b.name << ": " << out.peakGrowthBytes / MB << " MB";
  }

  // The measure sees a picture that is really decoded: 4096 x 4096 takes 64 MB of pixels.
  const std::vector<uint8_t> big =
      encodePng(BitmapData::create(4096, 4096, false, 0x336699).value()).value();
  const testing::ChildOutcome control = runInChild([&] { return readPhotoReport(big); }, 1024 * MB);
  ASSERT_TRUE(control.finished);
  EXPECT_EQ(control.report, "decoded 4096 x 4096");
  EXPECT_GE(control.peakGrowthBytes, REFUSAL_MEMORY);
}

TEST(HostileInputs, TruncatedPhotosAreErrorsWhereverTheyEnd) {
  const std::string exifJpeg = ORIENTATION + "/orientation_6.jpg";
  VEXELON_REQUIRE_FILE(exifJpeg);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {exifJpeg, bytesOf(exifJpeg)}, {"small JPEG", smallJpeg()}, {"small PNG", smallPng()}};
  for (const auto& [name, whole] : files) {
    ASSERT_TRUE(readPhoto(whole).ok()) << name;
    // In the signature, the headers, the image data, and the end marker's last byte.
    for (const size_t keep : {size_t{1}, size_t{3}, size_t{40}, whole.size() / 8, whole.size() / 3,
                              whole.size() / 2, whole.size() * 7 / 8, whole.size() - 1}) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(keep));
      const Result<Photo> p = readPhoto(cut);
      ASSERT_FALSE(p.ok()) << name << " cut to " << keep;
      EXPECT_FALSE(p.error().message.empty());
    }
  }
}

TEST(HostileInputs, CorruptPhotosAreErrors) {
  const std::vector<uint8_t> jpeg = smallJpeg();
  const std::vector<uint8_t> png = smallPng();
  ASSERT_TRUE(readPhoto(jpeg).ok());
  ASSERT_TRUE(readPhoto(png).ok());
  const size_t sos = findMarker(jpeg, 0xDA);
  const size_t sof = findMarker(jpeg, 0xC0);
  const size_t dqt = findMarker(jpeg, 0xDB);
  const size_t ihdr = findChunk(png, "IHDR");
  const size_t idat = findChunk(png, "IDAT");

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damage> cases;
  auto add = [&](const char* what, const std::vector<uint8_t>& from, auto change) {
    std::vector<uint8_t> b = from;
    change(b);
    cases.push_back({what, std::move(b)});
  };
  add("JPEG: an end marker in the middle of the scan", jpeg, [&](std::vector<uint8_t>& b) {
    const size_t mid = (sos + b.size()) / 2;
    b[mid] = 0xFF;
    b[mid + 1] = 0xD9;
  });
  add("JPEG: a frame of no components", jpeg, [&](std::vector<uint8_t>& b) { b[sof + 9] = 0; });
  add("JPEG: a scan using a quantisation table never defined", jpeg,
      [&](std::vector<uint8_t>& b) { b[dqt + 4] = 0x03; });
  add("JPEG: 16-bit sample precision", jpeg, [&](std::vector<uint8_t>& b) { b[sof + 4] = 16; });
  add("PNG: image data with a wrong checksum", png,
      [&](std::vector<uint8_t>& b) { b[idat + 8 + 10] ^= 0x55; });
  add("PNG: deflate data damaged under a right checksum", png, [&](std::vector<uint8_t>& b) {
    for (size_t i = 10; i < 30; ++i) b[idat + 8 + i] ^= 0xA5;
    fixChunkCrc(b, idat);
  });
  add("PNG: colour type 5, which does not exist", png, [&](std::vector<uint8_t>& b) {
    b[ihdr + 8 + 9] = 5;
    fixChunkCrc(b, ihdr);
  });
  add("PNG: an unknown critical chunk", png, [&](std::vector<uint8_t>& b) {
    const std::array<uint8_t, 12> chunk = {0, 0, 0, 0, 'Q', 'u', 'X', 'x', 0, 0, 0, 0};
    std::vector<uint8_t> withChunk(b.begin(), b.begin() + static_cast<ptrdiff_t>(idat));
    withChunk.insert(withChunk.end(), chunk.begin(), chunk.end());
    withChunk.insert(withChunk.end(), b.begin() + static_cast<ptrdiff_t>(idat), b.end());
    fixChunkCrc(withChunk, idat);
    b = std::move(withChunk);
  });
  add("PNG: a chunk declaring 2 GB", png,
      [&](std::vector<uint8_t>& b) { putBigEndian32(&b[idat], 0x7FFFFFF0u); });

  for (const Damage& d : cases) {
    const Result<Photo> p = readPhoto(d.bytes);
    ASSERT_FALSE(p.ok()) << d.what;
    // Damage in the headers is found reading them; the rest while decoding.
    const std::string format(d.what, std::strchr(d.what, ':'));
    const std::string& m = p.error().message;
    EXPECT_TRUE(m.find("the " + format + " is truncated or corrupt") != std::string::npos ||
                m.find("cannot read the " + format + " header") != std::string::npos)
        << d.what << ": " << m;
  }
}

TEST(HostileInputs, WhatIsNoPhotoIsAnErrorNamingTheFile) {
  VEXELON_REQUIRE_FILE(AFL_TESTCASES);
  // Other formats, images among them, that no camera or gallery here hands over.
  std::vector<std::string> files;
  for (const char* dir : {"/others", "/archives", "/images/bmp", "/images/gif", "/images/ico",
                          "/images/jp2", "/images/jxr", "/images/tiff"}) {
    for (const auto& e : fs::recursive_directory_iterator(AFL_TESTCASES + dir)) {
      if (e.is_regular_file()) files.push_back(e.path().string());
    }
  }
  ASSERT_GT(files.size(), 20u);
  for (const std::string& path : files) {
    const Result<Photo> p = readPhotoFile(path);
    ASSERT_FALSE(p.ok()) << path;
    EXPECT_EQ(p.error().message.rfind(path + ": ", 0), 0u) << p.error().message;
    EXPECT_NE(p.error().message.find("not a JPEG, PNG, HEIF or WebP"), std::string::npos)
        << p.error().message;
  }

  const fs::path dir =
      fs::temp_directory_path() / ("vexelon-hostile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string empty = (dir / "empty.jpg").string();
  std::ofstream(empty).close();
  const Result<Photo> fromEmpty = readPhotoFile(empty);
  ASSERT_FALSE(fromEmpty.ok());
  EXPECT_NE(fromEmpty.error().message.find(empty), std::string::npos);
  EXPECT_NE(fromEmpty.error().message.find("empty"), std::string::npos);

  const Result<Photo> fromFolder = readPhotoFile(dir.string());
  ASSERT_FALSE(fromFolder.ok());
  EXPECT_NE(fromFolder.error().message.find(dir.string()), std::string::npos);
  EXPECT_NE(fromFolder.error().message.find("directory"), std::string::npos);
  fs::remove_all(dir);
}

// A little-endian TIFF block: header, one directory at offset 8 with these entries, the link to
// the next directory, then `tail` bytes.
struct IfdEntry {
  uint16_t tag, type;
  uint32_t count, value;
};
std::vector<uint8_t> tiff(uint16_t declaredCount, const std::vector<IfdEntry>& entries,
                          uint32_t nextIfd, const std::vector<uint8_t>& tail = {}) {
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](uint16_t v) {
    t.push_back(static_cast<uint8_t>(v));
    t.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(static_cast<uint16_t>(v));
    put16(static_cast<uint16_t>(v >> 16));
  };
  put16(declaredCount);
  for (const IfdEntry& e : entries) {
    put16(e.tag);
    put16(e.type);
    put32(e.count);
    put32(e.value);
  }
  put32(nextIfd);
  t.insert(t.end(), tail.begin(), tail.end());
  return t;
}

// The small JPEG with an APP1 Exif segment holding the TIFF block right after its start.
std::vector<uint8_t> jpegWithExif(const std::vector<uint8_t>& tiffBlock) {
  const std::vector<uint8_t> jpeg = smallJpeg();
  const size_t length = 2 + 6 + tiffBlock.size();
  std::vector<uint8_t> out = {
      0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  for (const char c : {'E', 'x', 'i', 'f', '\0', '\0'}) out.push_back(static_cast<uint8_t>(c));
  out.insert(out.end(), tiffBlock.begin(), tiffBlock.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(HostileInputs, ExifLoopsAndHugeOffsetsGiveNoOrientation) {
  constexpr uint16_t ORIENTATION_TAG = 0x0112, WIDTH_TAG = 0x0100;
  constexpr uint16_t ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5;
  // Many unrelated entries before the orientation: a long directory is read to its end.
  std::vector<IfdEntry> many(4000, IfdEntry{WIDTH_TAG, SHORT, 1, 64});
  many.push_back({ORIENTATION_TAG, SHORT, 1, 6});
  const std::vector<uint8_t> zeroByZero = {6, 0, 0, 0, 0, 0, 0, 0};  // 6 / 0

  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int orientation;
  };
  const std::vector<Case> cases = {
      {"a directory that links back to itself", tiff(1, {{WIDTH_TAG, SHORT, 1, 64}}, 8), 0},
      {"a directory that declares 65535 entries and holds one",
       tiff(0xFFFF, {{WIDTH_TAG, SHORT, 1, 64}}, 0), 0},
      {"the value far past the end", tiff(1, {{ORIENTATION_TAG, SHORT, 3, 0xFFFFFFF0u}}, 0), 0},
      {"four billion values", tiff(1, {{ORIENTATION_TAG, SHORT, 0xFFFFFFFFu, 8}}, 0), 0},
      {"a text of two billion bytes", tiff(1, {{ORIENTATION_TAG, ASCII, 0x7FFFFFFFu, 0}}, 0), 0},
      {"values pointing back at the header", tiff(1, {{ORIENTATION_TAG, LONG, 2, 0}}, 0), 0},
      {"a fraction over zero", tiff(1, {{ORIENTATION_TAG, RATIONAL, 1, 26}}, 0, zeroByZero), 0},
      {"the orientation after 4000 other entries", tiff(4001, many, 0), 6},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = jpegWithExif(c.block);
    EXPECT_EQ(photoOrientation(file), c.orientation) << c.what;
    const Result<Photo> p = readPhoto(file);
    ASSERT_TRUE(p.ok()) << c.what << ": " << p.error().message;
    EXPECT_EQ(p->orientation, c.orientation) << c.what;
    EXPECT_EQ(p->picture.width(), c.orientation == 6 ? 48 : 64) << c.what;
  }
}

}  // namespace
}  // namespace vexelon
