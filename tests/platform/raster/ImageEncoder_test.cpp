/*
 * Encodes pictures to PNG and JPEG and checks what comes back. Most tests draw a bitmap, encode
 * it, decode the bytes with decodeImage and compare: exactly for PNG, within a tolerance for JPEG.
 * Since a mistake shared by encoder and decoder would cancel out in such a round trip, the last
 * test has ImageMagick read the files and compare them with ones written by libpng.
 */
#include "platform/raster/ImageEncoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "support/LibpngEncode.h"
#include "support/Pictures.h"
#include "support/RunProcess.h"

namespace vexelon {
namespace {

TEST(ImageEncoder, PngRoundTripsOpaqueAndTransparentPictures) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    BitmapData b = testing::makePicture(7, 5, transparent, 0x80102030);
    // Gives each of the 35 pixels its own value. The largest factor is 34 × 7 = 238, so no byte
    // carries into the next, and alpha runs from 0 to 238 in steps of 7.
    for (int i = 0; i < 35; ++i) b.setPixel32(i % 7, i / 7, 0x01000000U * (i * 7) + i * 0x030507);
    auto png = encodePng(b);
    ASSERT_TRUE(png.ok()) << png.error().message;
    auto back = decodeImage(*png);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->transparent(), transparent);
    EXPECT_EQ(back->getVector(), b.getVector());
  }
}

TEST(ImageEncoder, GrayPngKeepsEveryLevel) {
  std::vector<uint8_t> levels(256);
  // The levels run downwards, so pixel 0 is 255 and a decoder returning the index instead of the
  // stored level would fail.
  for (int i = 0; i < 256; ++i) levels[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
  auto png = encodeGrayPng(levels, 16, 16);
  ASSERT_TRUE(png.ok());
  auto back = decodeImage(*png);
  ASSERT_TRUE(back.ok());
  for (int i = 0; i < 256; ++i) {
    const uint32_t v = 255U - static_cast<uint32_t>(i);
    // Multiplying by 0x010101 copies the level into red, green and blue: 0x7F becomes 0x7F7F7F.
    ASSERT_EQ(back->getPixel32(i % 16, i / 16), 0xFF000000U | v * 0x010101U) << i;
  }
  // 16 × 15 needs 240 levels but 256 are given, and the mismatch must be refused. So must a bitmap
  // with no pixels.
  EXPECT_FALSE(encodeGrayPng(levels, 16, 15).ok());
  EXPECT_FALSE(encodePng(BitmapData{}).ok());
}

TEST(ImageEncoder, JpegKeepsTheColoursWithinCompressionNoise) {
  BitmapData b = testing::makePicture(64, 48, false, 0x3070B0);
  // The edge at x = 32 falls on a block border, so no 8 × 8 or 16 × 16 block mixes the two
  // colours. The points checked below lie well inside each half.
  b.fillRect({32, 0, 32, 48}, 0xE0C020);
  auto jpg = encodeJpeg(b);
  ASSERT_TRUE(jpg.ok()) << jpg.error().message;
  auto back = decodeImage(*jpg);
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back->width(), 64);
  const auto near = [](uint32_t got, uint32_t want) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int d =
          static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
      if (d > 6 || d < -6) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(back->getPixel(8, 24), 0x3070B0)) << std::hex << back->getPixel(8, 24);
  EXPECT_TRUE(near(back->getPixel(56, 24), 0xE0C020)) << std::hex << back->getPixel(56, 24);
}

// Flat runs, rows like the one above, ramps and noise: every path of the compressor.
BitmapData mixedPicture(int w, int h, bool transparent, uint32_t seed) {
  BitmapData b = testing::makePicture(w, h, transparent, 0xFF000000);
  uint32_t state = seed;
  const auto next = [&state] {
    // A linear congruential generator modulo 2^32. Its lowest bits repeat after very few steps, so
    // they are shifted out, leaving 24 bits. The same seed gives the same picture.
    state = state * 1664525U + 1013904223U;
    return state >> 8;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Tiles of 37 × 23 pixels cycle through the four patterns along both axes. At x = 80, y = 30
      // the sum is 2 + 1 = 3, which is noise.
      const int region = (x / 37 + y / 23) % 4;
      uint32_t c = region == 0   ? 0x3060A0U
                   : region == 1 ? static_cast<uint32_t>(x * 3 + y) * 0x010203U
                   : region == 2 ? (y % 2 == 0 ? 0xE0C020U : 0x20C0E0U)
                                 : next();
      // Outside the noise, alpha alternates by column between 0 and 255, so fully transparent
      // pixels that still have a colour are tested as well.
      const uint32_t a = transparent ? (region == 3 ? next() : 0xFFU * (x % 2)) : 0xFF;
      b.setPixel32(x, y, (a & 0xFF) << 24 | (c & 0xFFFFFF));
    }
  }
  return b;
}

TEST(ImageEncoder, PngKeepsEveryPixelWhateverTheShape) {
  // Opaque pixels take 3 bytes and transparent ones 4, so the long rows are 11000 × 3 = 33000 and
  // 8200 × 4 = 32800 bytes, both just past the 32768 that deflate can look back.
  struct Case {
    int w;
    int h;
    bool transparent;
  };
  // One pixel; a column; rows too long for a match with the row above (over 32 KB); enough
  // pixels for many compressed blocks and chunks.
  const Case cases[] = {{1, 1, false},     {1, 1, true},    {2, 9, false},     {3, 200, true},
                        {11000, 3, false}, {8200, 4, true}, {700, 600, false}, {640, 480, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                 (c.transparent ? " transparent" : ""));
    const BitmapData b = mixedPicture(c.w, c.h, c.transparent, static_cast<uint32_t>(c.w));
    auto png = encodePng(b);
    ASSERT_TRUE(png.ok()) << png.error().message;
    auto back = decodeImage(*png);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->transparent(), c.transparent);
    EXPECT_EQ(back->getVector(), b.getVector());
  }
  std::vector<uint8_t> levels(513 * 301);
  for (size_t i = 0; i < levels.size(); ++i) {
    // The first 200 columns of each row are flat and the rest scattered by a multiplicative hash,
    // so one row holds both runs and hard-to-compress data.
    levels[i] = static_cast<uint8_t>(i % 513 < 200 ? 7 : (i * 2654435761U) >> 13);
  }
  auto gray = encodeGrayPng(levels, 513, 301);
  ASSERT_TRUE(gray.ok());
  auto back = decodeImage(*gray);
  ASSERT_TRUE(back.ok()) << back.error().message;
  for (size_t i = 0; i < levels.size(); ++i) {
    ASSERT_EQ(back->pixels()[i], 0xFF000000U | levels[i] * 0x010101U) << i;
  }
}

// ImageMagick, a decoder of its own, reads our files without a warning and finds the pixels of
// libpng's.
TEST(ImageEncoder, PngFilesAreStandardToImageMagick) {
  if (!std::filesystem::exists("/usr/bin/compare")) {
    FAIL() << "ImageMagick missing (run scripts/setup --with-tests to install it)";
  }
  // The process id keeps test runs at the same time from writing to each other's files.
  const std::string dir = ::testing::TempDir() + "vexelon-png-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    const BitmapData b = mixedPicture(700, 600, transparent, 7);
    const std::string ours = dir + "/ours.png";
    const std::string theirs = dir + "/libpng.png";
    ASSERT_TRUE(writeFileAtomically(ours, encodePng(b).value()).ok());
    ASSERT_TRUE(writeFileAtomically(theirs, testing::libpngEncode(b)).ok());
    // With -regard-warnings a mere warning also changes the exit status, so status 0 means the
    // file was read without complaint.
    const auto info = testing::runProcess(
        {"/usr/bin/identify", "-regard-warnings", "-format", "%m %w %h %A", ours});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, transparent ? "PNG 700 600 True" : "PNG 700 600 False") << info.err;
    // The AE metric counts the pixels that differ and is printed to the error stream, so "0" there
    // means equal pictures. The null: output discards the difference image.
    const auto diff =
        testing::runProcess({"/usr/bin/compare", "-metric", "AE", ours, theirs, "null:"});
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.err, "0");
  }
  // Gray levels against the same grays in colour.
  std::vector<uint8_t> levels(300 * 200);
  BitmapData grays = testing::makePicture(300, 200, false);
  for (size_t i = 0; i < levels.size(); ++i) {
    levels[i] = static_cast<uint8_t>(i % 300 < 100 ? 40 : (i * 2654435761U) >> 11);
    // Holds the same gray in all three channels, so the single-channel file and the colour file
    // must show identical pixels.
    grays.pixels()[i] = 0xFF000000U | levels[i] * 0x010101U;
  }
  ASSERT_TRUE(writeFileAtomically(dir + "/gray.png", encodeGrayPng(levels, 300, 200).value()).ok());
  ASSERT_TRUE(writeFileAtomically(dir + "/rgb.png", testing::libpngEncode(grays)).ok());
  const auto info = testing::runProcess(
      {"/usr/bin/identify", "-regard-warnings", "-format", "%m %w %h %[type]", dir + "/gray.png"});
  EXPECT_EQ(info.out, "PNG 300 200 Grayscale") << info.err;
  const auto diff = testing::runProcess(
      {"/usr/bin/compare", "-metric", "AE", dir + "/gray.png", dir + "/rgb.png", "null:"});
  EXPECT_EQ(diff.err, "0");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vexelon
