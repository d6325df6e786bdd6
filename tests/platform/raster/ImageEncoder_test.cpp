#include "platform/raster/ImageEncoder.h"

#include <gtest/gtest.h>

#include "platform/raster/ImageDecoder.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

TEST(ImageEncoder, PngRoundTripsOpaqueAndTransparentPictures) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    BitmapData b = testing::makePicture(7, 5, transparent, 0x80102030);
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
  for (int i = 0; i < 256; ++i) levels[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
  auto png = encodeGrayPng(levels, 16, 16);
  ASSERT_TRUE(png.ok());
  auto back = decodeImage(*png);
  ASSERT_TRUE(back.ok());
  for (int i = 0; i < 256; ++i) {
    const uint32_t v = 255U - static_cast<uint32_t>(i);
    ASSERT_EQ(back->getPixel32(i % 16, i / 16), 0xFF000000U | v * 0x010101U) << i;
  }
  EXPECT_FALSE(encodeGrayPng(levels, 16, 15).ok());
  EXPECT_FALSE(encodePng(BitmapData{}).ok());
}

TEST(ImageEncoder, JpegKeepsTheColoursWithinCompressionNoise) {
  BitmapData b = testing::makePicture(64, 48, false, 0x3070B0);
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

}  // namespace
}  // namespace vexelon
