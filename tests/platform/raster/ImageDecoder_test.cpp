/*
 * Checks that image bytes become pixels with the right size, colours and transparency flag, or an
 * error with a message. Most tests read sample files from disk through bytesOf, probe the header
 * with probeImage, decode with decodeImage and compare the two answers. Expected pixels come from
 * fixed values, from a twin or reference file, or from pictures drawn here and encoded in memory.
 * The later tests cover decodeImageAtLeast, which may decode a JPEG at a reduced size, and measure
 * it against the full decode shrunk by reducedTo.
 */
#include "platform/raster/ImageDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/ImageEncoder.h"
#include "support/PhotoTools.h"
#include "support/Pictures.h"
#include "support/RepeatedScanJpeg.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testdata::PIXBUF;
using testdata::PNGSUITE;
using testdata::WALLPAPERS;

// A read failure is recorded without stopping the test, and the caller goes on with an empty
// vector. The message is asked for only when the result holds an error, since error() has nothing
// to give on success.
std::vector<uint8_t> bytesOf(const std::string& path) {
  Result<std::vector<uint8_t>> r = readFile(path);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? std::move(r).value() : std::vector<uint8_t>{};
}

// Directory iteration has no defined order, so the paths are sorted to make runs and their failure
// output repeatable. A missing directory gives an empty list rather than an exception, which is
// why callers also check a count or require the path first.
std::vector<std::string> filesUnder(const std::string& dir) {
  std::vector<std::string> out;
  if (!fs::is_directory(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Alpha is ignored: 0x29E6E6E6 counts as gray because its three colour bytes are equal. A bitmap
// with no pixels passes, so size has to be checked separately.
bool isGrayscale(const BitmapData& b) {
  for (uint32_t p : b.pixels()) {
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
    if (r != g || g != bl) return false;
  }
  return true;
}

// Pixels are ARGB with alpha in the top byte, so shifting by 24 leaves alpha alone. Like any
// all_of, this is true for zero pixels.
bool allOpaque(const BitmapData& b) {
  return std::all_of(b.pixels().begin(), b.pixels().end(),
                     [](uint32_t p) { return (p >> 24) == 0xFF; });
}

// A 16 × 8 CMYK JPEG (Adobe marker, YCCK, quality 100), channels stored inverted as Adobe
// applications write them: the left half is red (C=255 M=0 Y=0 K=255 as stored), the right
// half a middle gray (255, 255, 255, 128).
const std::vector<uint8_t> CMYK_JPEG = {
    0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E, 0x41, 0x64, 0x6F, 0x62, 0x65, 0x00, 0x64, 0x00, 0x00, 0x00,
    0x00, 0x02, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0, 0x00, 0x14,
    0x08, 0x00, 0x08, 0x00, 0x10, 0x04, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0x04,
    0x11, 0x00, 0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    0x09, 0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0xB5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03,
    0x05, 0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7D, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12,
    0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08,
    0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16,
    0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79,
    0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98,
    0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
    0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4,
    0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA,
    0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFF, 0xC4, 0x00, 0x1F, 0x01, 0x00,
    0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0xB5, 0x11,
    0x00, 0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04, 0x04, 0x00, 0x01, 0x02, 0x77,
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0,
    0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26,
    0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5,
    0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
    0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
    0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA, 0xFF, 0xDA, 0x00, 0x0E, 0x04, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x04, 0x00, 0x00,
    0x3F, 0x00, 0xFD, 0x98, 0xAF, 0xF5, 0x60, 0xFF, 0x00, 0xCF, 0xFC, 0xFE, 0xFE, 0x2B, 0xFC, 0x99,
    0xEB, 0xFC, 0xA7, 0x3F, 0xF4, 0x00, 0x3F, 0x80, 0x7A, 0xFF, 0xD9,
};

TEST(ImageDecoder, EveryPngSuiteFileDecodesOrFailsCleanly) {
  VEXELON_REQUIRE_FILE(PNGSUITE);
  const std::vector<std::string> files = filesUnder(PNGSUITE);
  // Guards against an empty or partial folder, where the loop below would pass without testing
  // much. The count is of all files found, before the extension filter.
  ASSERT_GT(files.size(), 150u);
  for (const std::string& path : files) {
    const std::string name = fs::path(path).filename().string();
    if (fs::path(path).extension() != ".png") continue;
    const std::vector<uint8_t> bytes = bytesOf(path);
    Result<BitmapData> bmp = decodeImage(bytes);
    if (name[0] == 'x') {  // the suite's deliberately broken files
      // A broken file must be refused with a message; the checks further down dereference the
      // bitmap, so the loop has to move on here.
      ASSERT_FALSE(bmp.ok()) << name;
      EXPECT_FALSE(bmp.error().message.empty());
      continue;
    }
    ASSERT_TRUE(bmp.ok()) << name << ": " << bmp.error().message;
    // The probe reads the same bytes separately, so the header answer and the decoded bitmap are
    // two results that must agree on size and transparency.
    Result<ImageInfo> info = probeImage(bytes);
    ASSERT_TRUE(info.ok()) << name;
    EXPECT_EQ(info->format, ImageFormat::Png);
    EXPECT_EQ(bmp->width(), info->width) << name;
    EXPECT_EQ(bmp->height(), info->height) << name;
    EXPECT_EQ(bmp->transparent(), info->transparent) << name;
    if (name[0] == 's') {  // sNN: NN × NN pixels
      // For s07n3p02.png, substr(1, 2) is "07" and the side is 7. stoi throws if those letters are
      // not digits, so a file starting with s must follow this naming.
      const int side = std::stoi(name.substr(1, 2));
      EXPECT_EQ(bmp->width(), side) << name;
      EXPECT_EQ(bmp->height(), side) << name;
    }
    // The colour type is the 5th and 6th letters: gray types must come out gray.
    if (name.substr(4, 2) == "0g" || name.substr(4, 2) == "4a") {
      EXPECT_TRUE(isGrayscale(*bmp)) << name;
    }
    // The flag and the pixels must agree: a bitmap that calls itself opaque may not hold an alpha
    // byte below 0xFF.
    if (!bmp->transparent()) {
      EXPECT_TRUE(allOpaque(*bmp)) << name;
    }
  }
}

// Values read from the files by an independent decoder (zlib and the PNG filters by hand).
TEST(ImageDecoder, PngSuitePixelsMatchAnIndependentDecoder) {
  // The expected values are not premultiplied: 0x29E6E6E6 has colour bytes larger than its alpha,
  // which premultiplied colour cannot have. Fully transparent pixels keep their colour too, as
  // 0x00FFFFFF shows. Low bit depths are stretched to the full range: in the 2-bit gray file,
  // levels 1 and 2 become 1 × 85 = 0x55 and 2 × 85 = 0xAA.
  struct Pixel {
    int x, y;
    uint32_t argb;
  };
  const std::map<std::string, std::vector<Pixel>> cases = {
      {"basic/basn0g02.png", {{0, 0, 0xFF000000u}, {5, 3, 0xFF555555u}, {17, 9, 0xFFAAAAAAu}}},
      {"basic/basn0g08.png", {{5, 3, 0xFF656565u}, {17, 9, 0xFFCDCDCDu}, {31, 31, 0xFF030303u}}},
      {"basic/basn0g16.png", {{5, 3, 0xFF333333u}, {17, 9, 0xFFABABABu}, {12, 27, 0xFFA2A2A2u}}},
      {"basic/basn2c08.png", {{5, 3, 0xFFFFFF9Au}, {17, 9, 0xFFFFCEFFu}, {12, 27, 0xFF939393u}}},
      {"basic/basn2c16.png", {{5, 3, 0xFFD6E700u}, {17, 9, 0xFF73B500u}, {12, 27, 0xFF9C2142u}}},
      {"basic/basn3p04.png", {{5, 3, 0xFFFF6600u}, {17, 9, 0xFF00FF44u}, {12, 27, 0xFF0099FFu}}},
      {"basic/basn4a08.png", {{0, 0, 0x00FFFFFFu}, {5, 3, 0x29E6E6E6u}, {12, 27, 0x62202020u}}},
      {"basic/basn6a08.png", {{5, 3, 0x29FF5F08u}, {17, 9, 0x8BE0FF06u}, {31, 31, 0xFF0020FFu}}},
      {"basic/basn6a16.png", {{5, 3, 0x31EBFF00u}, {17, 9, 0x9462FF00u}, {12, 27, 0x42A60059u}}},
      {"transparency/tbbn3p08.png",
       {{0, 0, 0x00FFFFFFu}, {17, 9, 0xFF797979u}, {12, 27, 0xFFA0A0A0u}}},
  };
  for (const auto& [file, pixels] : cases) {
    const std::string path = PNGSUITE + "/" + file;
    VEXELON_REQUIRE_FILE(path);
    Result<BitmapData> bmp = decodeImage(bytesOf(path));
    ASSERT_TRUE(bmp.ok()) << file;
    for (const Pixel& p : pixels) {
      EXPECT_EQ(bmp->getPixel32(p.x, p.y), p.argb) << file << " at " << p.x << "," << p.y;
    }
  }
}

TEST(ImageDecoder, InterlacedPngsEqualTheirPlainTwins) {
  VEXELON_REQUIRE_FILE(PNGSUITE);
  // Counts the pairs actually compared, because files without a twin are skipped silently.
  int pairs = 0;
  for (const std::string& path : filesUnder(PNGSUITE)) {
    std::string name = fs::path(path).filename().string();
    std::string twin;
    // The fourth letter tells interlaced (i) from plain (n), and the rest of the name is shared:
    // basi0g01.png is compared with basic/basn0g01.png.
    if (name.rfind("basi", 0) == 0) twin = PNGSUITE + "/basic/basn" + name.substr(4);
    // Here the size sits between the s and the i: s01i3p01.png gives "s01" + "n" + "3p01.png",
    // looked up in the odd folder.
    if (name[0] == 's' && name[3] == 'i')
      twin = PNGSUITE + "/odd/" + name.substr(0, 3) + "n" + name.substr(4);
    if (twin.empty()) continue;
    VEXELON_REQUIRE_FILE(twin);
    Result<BitmapData> a = decodeImage(bytesOf(path));
    Result<BitmapData> b = decodeImage(bytesOf(twin));
    ASSERT_TRUE(a.ok() && b.ok()) << name;
    EXPECT_EQ(a->width(), b->width());
    EXPECT_EQ(a->transparent(), b->transparent());
    // Compares whole pixel vectors. With the widths already equal, equal vectors also mean equal
    // heights.
    EXPECT_EQ(a->getVector(), b->getVector()) << name;
    ++pairs;
  }
  // 15 pairs come from the basi files and 18 from the odd sizes, 1 to 9 and 32 to 40. An exact
  // number shows at once if the name matching above starts to miss files.
  EXPECT_EQ(pairs, 33);
}

TEST(ImageDecoder, PngTransparencyFollowsAlphaOrTrns) {
  // The true cases cover both sources of transparency: an alpha channel (basn6a08, basn4a08) and a
  // tRNS chunk on palette, colour and gray files. tp0n3p08 is a palette file without tRNS, so a
  // palette alone must not set the flag.
  const std::pair<const char*, bool> cases[] = {
      {"basic/basn2c08.png", false},       {"basic/basn6a08.png", true},
      {"basic/basn4a08.png", true},        {"transparency/tp0n3p08.png", false},
      {"transparency/tbbn3p08.png", true}, {"transparency/tbrn2c08.png", true},
      {"transparency/tbbn0g04.png", true}, {"transparency/tm3n3p02.png", true},
  };
  for (const auto& [file, transparent] : cases) {
    const std::string path = PNGSUITE + "/" + file;
    VEXELON_REQUIRE_FILE(path);
    Result<BitmapData> bmp = decodeImage(bytesOf(path));
    ASSERT_TRUE(bmp.ok()) << file;
    EXPECT_EQ(bmp->transparent(), transparent) << file;
    // tRNS files really do have see-through pixels.
    if (transparent) {
      // One pixel with alpha below 0xFF is enough, whether half or fully transparent. Without
      // this, a decoder that set the flag but dropped the alpha values would pass.
      EXPECT_TRUE(std::any_of(bmp->pixels().begin(), bmp->pixels().end(), [](uint32_t p) {
        return (p >> 24) < 0xFF;
      })) << file;
    }
  }
}

TEST(ImageDecoder, DecodesThePhotosOfTheWallpaperPackage) {
  VEXELON_REQUIRE_FILE(WALLPAPERS);
  int photos = 0;
  for (const std::string& path : filesUnder(WALLPAPERS)) {
    if (fs::path(path).extension() != ".jpg") continue;
    const std::vector<uint8_t> bytes = bytesOf(path);
    Result<ImageInfo> info = probeImage(bytes);
    ASSERT_TRUE(info.ok()) << path;
    EXPECT_EQ(info->format, ImageFormat::Jpeg);
    // JPEG has no alpha channel, so both the probe and the decode must report an opaque picture.
    EXPECT_FALSE(info->transparent);
    Result<BitmapData> bmp = decodeImage(bytes);
    ASSERT_TRUE(bmp.ok()) << path << ": " << bmp.error().message;
    EXPECT_EQ(bmp->width(), info->width);
    EXPECT_EQ(bmp->height(), info->height);
    EXPECT_FALSE(bmp->transparent());
    EXPECT_TRUE(allOpaque(*bmp)) << path;
    // A photo, not a fill: its red channel spreads over many levels.
    const auto h = bmp->histogram();
    // Counts the red levels that occur at least once. A bitmap of the right size that was never
    // filled with the picture has a single level and fails, while the checks above would let it
    // through.
    EXPECT_GT(std::count_if(h[0].begin(), h[0].end(), [](double c) { return c > 0; }), 64) << path;
    ++photos;
  }
  // At least four photos must have been seen, or the loop proved little.
  EXPECT_GT(photos, 3);
}

TEST(ImageDecoder, GrayscaleJpegMatchesItsReferenceDecoding) {
  const std::string jpg = PIXBUF + "/test-images/reftests/cat.jpg";
  VEXELON_REQUIRE_FILE(jpg);
  Result<BitmapData> a = decodeImage(bytesOf(jpg));
  Result<BitmapData> ref = decodeImage(bytesOf(jpg + ".ref.png"));
  ASSERT_TRUE(a.ok() && ref.ok());
  // The sizes must match before the loop below, which uses one index for both pixel arrays.
  ASSERT_EQ(a->width(), ref->width());
  ASSERT_EQ(a->height(), ref->height());
  // Once all three channels are known to be equal, comparing the lowest byte alone covers the
  // whole colour.
  EXPECT_TRUE(isGrayscale(*a));
  EXPECT_FALSE(a->transparent());
  int worst = 0;
  for (size_t i = 0; i < a->pixels().size(); ++i) {
    // Both bytes are cast to int before subtracting; in unsigned arithmetic 3 - 5 would wrap to a
    // huge number instead of -2.
    worst = std::max(worst, std::abs(static_cast<int>(a->pixels()[i] & 0xFF) -
                                     static_cast<int>(ref->pixels()[i] & 0xFF)));
  }
  EXPECT_LE(worst, 2);  // IDCT implementations may differ by a level or two
}

TEST(ImageDecoder, CmykJpegBecomesRgb) {
  Result<ImageInfo> info = probeImage(CMYK_JPEG);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->width, 16);
  Result<BitmapData> bmp = decodeImage(CMYK_JPEG);
  ASSERT_TRUE(bmp.ok()) << bmp.error().message;
  // Compares all four bytes, alpha included, and allows each to be off by 3, since the conversion
  // to YCCK and back and the DCT both round.
  auto near = [](uint32_t p, uint32_t want) {
    for (int shift : {0, 8, 16, 24}) {
      if (std::abs(static_cast<int>((p >> shift) & 0xFF) -
                   static_cast<int>((want >> shift) & 0xFF)) > 3) {
        return false;
      }
    }
    return true;
  };
  // With inverted storage each colour is ink × K / 255. The left half gives 255 × 255 / 255 = 255
  // for red and 0 for green and blue. The right half gives 255 × 128 / 255 = 128, or 0x80, in each
  // channel. The two points lie inside different 8 × 8 blocks, away from the edge at x = 8.
  EXPECT_TRUE(near(bmp->getPixel32(2, 4), 0xFFFF0000u)) << std::hex << bmp->getPixel32(2, 4);
  EXPECT_TRUE(near(bmp->getPixel32(13, 4), 0xFF808080u)) << std::hex << bmp->getPixel32(13, 4);
}

TEST(ImageDecoder, TruncatedFilesGiveErrorsNotPartialPictures) {
  const std::string jpg = PIXBUF + "/bug143608-comment.jpg";
  const std::string png = PIXBUF + "/bug725582-testrotate.png";
  VEXELON_REQUIRE_FILE(jpg);
  VEXELON_REQUIRE_FILE(png);
  for (const std::string& path : {jpg, png}) {
    const std::vector<uint8_t> whole = bytesOf(path);
    // The uncut file has to decode first, otherwise the failures below would say nothing about the
    // cutting.
    ASSERT_TRUE(decodeImage(whole).ok()) << path;
    // Cuts inside the image data, and just before the end marker.
    for (size_t keep : {whole.size() / 10, whole.size() / 2, whole.size() * 9 / 10,
                        whole.size() - 12, whole.size() - 2}) {
      // A PNG ends with a 12-byte IEND chunk, so dropping 12 bytes removes exactly that chunk and
      // dropping 2 cuts into its checksum. In a JPEG the last 2 bytes are the end marker, so that
      // cut leaves the image data complete and must still be an error.
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(keep));
      Result<BitmapData> r = decodeImage(cut);
      EXPECT_FALSE(r.ok()) << path << " cut to " << keep;
      // The header is still whole: probing reads only that.
      if (keep > 4096) {
        EXPECT_TRUE(probeImage(cut).ok()) << path << " cut to " << keep;
      }
    }
  }
  // Files that end early as shipped.
  for (const char* file : {"/premature-end.jpg", "/test-images/reftests/bug696331.png"}) {
    VEXELON_REQUIRE_FILE(PIXBUF + file);
    Result<BitmapData> r = decodeImage(bytesOf(PIXBUF + file));
    ASSERT_FALSE(r.ok()) << file;
    // The wording is part of what is tested, so changing this phrase in the decoder's message
    // means changing it here.
    EXPECT_NE(r.error().message.find("truncated or corrupt"), std::string::npos)
        << r.error().message;
  }
}

// Camera firmware often pads the stream before the end marker; libjpeg only warns about it.
TEST(ImageDecoder, JpegPaddingBeforeTheEndMarkerIsAccepted) {
  const std::string jpg = PIXBUF + "/bug143608-comment.jpg";
  VEXELON_REQUIRE_FILE(jpg);
  const std::vector<uint8_t> whole = bytesOf(jpg);
  // The next step removes two bytes as the end marker FF D9, so the file must end with its second
  // byte and have nothing after it.
  ASSERT_EQ(whole[whole.size() - 1], 0xD9);
  std::vector<uint8_t> padded(whole.begin(), whole.end() - 2);
  // Puts back the marker behind three zero bytes, making the file three bytes longer with the same
  // picture data.
  padded.insert(padded.end(), {0x00, 0x00, 0x00, 0xFF, 0xD9});
  Result<BitmapData> a = decodeImage(whole);
  Result<BitmapData> b = decodeImage(padded);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok()) << b.error().message;
  // Accepting the file is not enough; the padding must not change a single pixel.
  EXPECT_EQ(a->getVector(), b->getVector());
}

TEST(ImageDecoder, RefusesDecompressionBombsFromTheirHeaders) {
  struct Bomb {
    const char* file;
    int width, height;
  };
  // At four bytes per pixel, 22500 × 33300 needs about 3 GB and 64250 × 64250 about 16.5 GB. The
  // last size has a pixel count of about 8 × 10^11, which does not fit in 32 bits, so a limit
  // computed in 32-bit arithmetic could be passed by wrapping.
  const Bomb bombs[] = {{"/issue205.jpg", 64250, 64250},
                        {"/large.jpg", 22500, 33300},
                        {"/large.png", 25200, 33300},
                        {"/test-images/fail/bug793470-crasher.png", 935820, 854554}};
  for (const Bomb& b : bombs) {
    const std::string path = PIXBUF + b.file;
    VEXELON_REQUIRE_FILE(path);
    const std::vector<uint8_t> bytes = bytesOf(path);
    Result<ImageInfo> info = probeImage(bytes);
    // The header itself is readable, and probing must report even these sizes. Only the decode
    // refuses them.
    ASSERT_TRUE(info.ok()) << b.file;
    EXPECT_EQ(info->width, b.width);
    EXPECT_EQ(info->height, b.height);
    Result<BitmapData> r = decodeImage(bytes);
    ASSERT_FALSE(r.ok()) << b.file;
    // The message must name the size in the form "22500 x 33300", spaces included, as well as say
    // "too large".
    const std::string size = std::to_string(b.width) + " x " + std::to_string(b.height);
    EXPECT_NE(r.error().message.find(size), std::string::npos) << r.error().message;
    EXPECT_NE(r.error().message.find("too large"), std::string::npos) << r.error().message;
  }
}

// Each scan of a progressive picture is a pass over all of it; a file repeating one scan
// hundreds of times is refused by the count, before any pass, at every decoding size.
TEST(ImageDecoder, ProgressiveJpegWithTooManyScansIsRefused) {
  // The same 64 × 48 picture with a single scan is the reference for the accepted files below.
  const std::vector<uint8_t> one = testing::repeatedScanJpeg(64, 48, 1);
  ASSERT_FALSE(one.empty());
  const Result<BitmapData> reference = decodeImage(one);
  ASSERT_TRUE(reference.ok()) << reference.error().message;
  // 100 and 101 pin the limit from both sides: the first must still decode, the second must not.
  const struct {
    int scans;
    bool accepted;
  } cases[] = {{2, true}, {100, true}, {101, false}, {499, false}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = testing::repeatedScanJpeg(64, 48, c.scans);
    // 64 asks for the whole picture and 8 for an eighth of it, 8 × 6, so both the full and the
    // reduced decode must apply the limit.
    for (const int minWidth : {64, 8}) {
      const Result<BitmapData> r = decodeImageAtLeast(bytes, minWidth, minWidth * 3 / 4);
      if (c.accepted) {
        ASSERT_TRUE(r.ok()) << c.scans << ": " << r.error().message;
        EXPECT_EQ(r->width(), minWidth);
        if (minWidth == 64) {
          // Repeating a scan adds no new picture data, so the pixels must equal those of the
          // single-scan file. The reference is full size, hence no such check at width 8.
          EXPECT_EQ(r->getVector(), reference->getVector()) << c.scans;
        }
      } else {
        ASSERT_FALSE(r.ok()) << c.scans;
        // The count in the message must be the file's own, such as "101 scans", not just the
        // limit.
        EXPECT_NE(r.error().message.find(std::to_string(c.scans) + " scans"), std::string::npos)
            << r.error().message;
      }
    }
  }
}

TEST(ImageDecoder, BrokenSampleFilesFailWithoutCrashing) {
  VEXELON_REQUIRE_FILE(PIXBUF + "/test-images/fail");
  // Every file here is broken (or not a JPEG or PNG at all).
  for (const std::string& path : filesUnder(PIXBUF + "/test-images/fail")) {
    Result<BitmapData> r = decodeImage(bytesOf(path));
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_FALSE(r.error().message.empty());
  }
  // Randomly damaged files may or may not decode; what decodes is whole.
  for (const std::string& path : filesUnder(PIXBUF + "/test-images/randomly-modified")) {
    const std::vector<uint8_t> bytes = bytesOf(path);
    Result<BitmapData> r = decodeImage(bytes);
    // An error is a valid outcome for a damaged file. The checks below apply only to files that
    // did decode.
    if (!r.ok()) continue;
    Result<ImageInfo> info = probeImage(bytes);
    ASSERT_TRUE(info.ok()) << path;
    EXPECT_EQ(r->width(), info->width) << path;
    // The cast makes the multiplication run in size_t, so a large width and height do not overflow
    // int.
    EXPECT_EQ(r->pixels().size(), static_cast<size_t>(info->width) * info->height) << path;
  }
}

TEST(ImageDecoder, EmptyAndGarbageBytesAreErrors) {
  // The fixed seed gives the same noise on each run, as the standard defines the output of
  // mt19937, so a failure can be repeated.
  std::mt19937 rng(5);
  std::vector<uint8_t> noise(4000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  const std::vector<uint8_t> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::vector<uint8_t>> inputs = {
      {}, {0xFF}, {0xFF, 0xD8}, {0xFF, 0xD8, 0xFF}, {0xFF, 0xD8, 0xFF, 0xD9}, pngSignature, noise};
  std::vector<uint8_t> jpegNoise = {0xFF, 0xD8, 0xFF};
  // Noise behind a valid start gets further than plain noise, which does not begin like either
  // format. The PNG input below does the same behind the full 8-byte signature.
  jpegNoise.insert(jpegNoise.end(), noise.begin(), noise.end());
  inputs.push_back(jpegNoise);
  std::vector<uint8_t> pngNoise = pngSignature;
  pngNoise.insert(pngNoise.end(), noise.begin(), noise.end());
  inputs.push_back(pngNoise);
  for (const std::vector<uint8_t>& in : inputs) {
    Result<BitmapData> r = decodeImage(in);
    ASSERT_FALSE(r.ok()) << in.size() << " bytes";
    EXPECT_FALSE(r.error().message.empty());
    // Too short to hold a header: probing fails as well.
    if (in.size() < 20) {
      EXPECT_FALSE(probeImage(in).ok()) << in.size() << " bytes";
    }
  }
  EXPECT_NE(decodeImage({}).error().message.find("empty"), std::string::npos);
}

// Smooth shading with a few hard edges, as photos have both.
BitmapData scene(int w, int h) {
  // Red rises from left to right and green from top to bottom, while blue climbs from 0 to 127
  // along the diagonals and then drops back to 0. The two rectangles, given as x, y, width and
  // height, add flat areas with sharp borders. The picture is opaque and depends only on its size.
  BitmapData b = testing::makePicture(w, h, false, 0xFF000000);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Scaling by w and h keeps each channel within a byte: at w = 801 the last column gives 800
      // × 255 / 801 = 254. A value above 255 would spill into the next channel.
      b.setPixel(
          x, y, static_cast<uint32_t>((x * 255 / w) << 16 | (y * 255 / h) << 8 | ((x + y) & 0x7F)));
    }
  }
  b.fillRect({w / 5, h / 4, w / 3, h / 6}, 0xFFF0E020);
  b.fillRect({w / 2, h / 2, w / 8, h / 3}, 0xFF1030C0);
  return b;
}

// What the scaled decode stands in for: the whole picture, reduced by the smoothing draw.
BitmapData reducedTo(const BitmapData& full, int w, int h) {
  BitmapData out = testing::makePicture(w, h, false, 0xFF000000);
  Matrix m;
  // Each axis has its own factor, since a rounded target size need not keep the exact proportions.
  // The casts matter: in integers 100 / 800 would be 0.
  m.scale(static_cast<double>(w) / full.width(), static_cast<double>(h) / full.height());
  out.draw(full, m, nullptr, true);
  return out;
}

TEST(ImageDecoder, ScaledJpegIsTheSmallestReductionStillAtLeastTheSizeAsked) {
  // Both sides are one more than a multiple of 8, so rounding shows: 801 / 8 = 100.125 must give
  // 101. With 800 × 600, rounding up and rounding down would agree at an eighth.
  const std::vector<uint8_t> jpeg = encodeJpeg(scene(801, 601), 92).value();
  struct Case {
    int minW, minH, w, h;
  };
  // The scale goes in eighths, each side rounded up, and both minimums must be met. Asking for 101
  // × 76 still fits 1/8, but a width of 102 needs 2/8, which is 201 × 151. In the case 10 × 151
  // the height alone forces that step. A width of 202 is one more than 2/8 offers, so 3/8 is used.
  for (const Case c : {
           Case{0, 0, 101, 76},       // 1/8, rounded up
           Case{101, 76, 101, 76},    //
           Case{102, 10, 201, 151},   // 1/4
           Case{10, 151, 201, 151},   //
           Case{202, 151, 301, 226},  // 3/8
           Case{401, 10, 401, 301},   // 1/2
           Case{402, 10, 501, 376},   // 5/8
           Case{700, 526, 701, 526},  // 7/8
           Case{702, 526, 801, 601},  // whole
           Case{5000, 10, 801, 601},  // never enlarged
       }) {
    SCOPED_TRACE(std::to_string(c.minW) + " x " + std::to_string(c.minH));
    Result<BitmapData> r = decodeImageAtLeast(jpeg, c.minW, c.minH);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->width(), c.w);
    EXPECT_EQ(r->height(), c.h);
    EXPECT_FALSE(r->transparent());
  }
}

TEST(ImageDecoder, ScaledJpegMatchesTheWholeDecodeReduced) {
  const std::vector<uint8_t> jpeg = encodeJpeg(scene(800, 600), 92).value();
  const BitmapData full = testing::decoded(jpeg);
  // 800 × 600 divides evenly here: the sides stand for 1/8, 1/4 and 1/2, giving 100 × 75, 200 ×
  // 150 and 400 × 300, so the result can be compared with reducedTo at the same size.
  for (const int side : {100, 200, 400}) {
    SCOPED_TRACE(side);
    Result<BitmapData> scaled = decodeImageAtLeast(jpeg, side, side * 3 / 4);
    ASSERT_TRUE(scaled.ok()) << scaled.error().message;
    EXPECT_EQ(scaled->width(), side);
    // The scaled decode and the smoothing draw average pixels in different ways, so a small mean
    // difference is allowed instead of asking for equal pixels.
    EXPECT_LT(testing::meanColorDiff(*scaled, reducedTo(full, side, side * 3 / 4)), 3.0);
  }
  // CMYK files are converted at every size.
  Result<BitmapData> cmyk = decodeImageAtLeast(CMYK_JPEG, 2, 1);
  ASSERT_TRUE(cmyk.ok()) << cmyk.error().message;
  ASSERT_EQ(cmyk->width(), 2);
  EXPECT_GT((cmyk->getPixel(0, 0) >> 16) & 0xFF, 0xE0u);
  EXPECT_LT((cmyk->getPixel(0, 0) >> 8) & 0xFF, 0x20u);
}

TEST(ImageDecoder, ScaledDecodeOfARealPhoto) {
  const std::string photo = WALLPAPERS + "/sunset_by_Aitzol_Berasategi.jpg";  // 4272 × 2848
  VEXELON_REQUIRE_FILE(photo);
  const std::vector<uint8_t> bytes = bytesOf(photo);
  Result<BitmapData> scaled = decodeImageAtLeast(bytes, 204, 136);
  ASSERT_TRUE(scaled.ok()) << scaled.error().message;
  // 1/8 is the smallest step, so a request for 204 × 136 yields 4272 / 8 = 534 by 2848 / 8 = 356,
  // well above the size asked.
  EXPECT_EQ(scaled->width(), 534);
  EXPECT_EQ(scaled->height(), 356);
  EXPECT_LT(testing::meanColorDiff(*scaled, reducedTo(testing::decoded(bytes), 534, 356)), 2.0);
}

TEST(ImageDecoder, ScaledDecodeOfOtherFormatsIsWholeAndOfBadDataAnError) {
  const BitmapData picture = scene(300, 200);
  const std::vector<uint8_t> png = encodePng(picture).value();
  Result<BitmapData> whole = decodeImageAtLeast(png, 10, 10);
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  // PNG is lossless and is not reduced here, so the result must equal the drawn picture exactly,
  // at 300 × 200 rather than 10 × 10.
  EXPECT_EQ(whole->getVector(), picture.getVector());

  std::vector<uint8_t> cut = encodeJpeg(picture).value();
  // Keeps the first two thirds of the JPEG. A reduced decode must refuse a cut file just as the
  // full one does, even though it produces far fewer pixels.
  cut.resize(cut.size() * 2 / 3);
  for (const std::vector<uint8_t>& bad :
       {cut, std::vector<uint8_t>{0xFF, 0xD8, 0xFF}, std::vector<uint8_t>{}}) {
    Result<BitmapData> r = decodeImageAtLeast(bad, 10, 10);
    EXPECT_FALSE(r.ok()) << bad.size() << " bytes";
  }
}

}  // namespace
}  // namespace vexelon
