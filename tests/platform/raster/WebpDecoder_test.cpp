#include "platform/raster/WebpDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageEncoder.h"
#include "support/PhotoTools.h"
#include "support/Pictures.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using testing::decoded;
using testing::decodedFile;
using testing::meanColorDiff;

const std::string PHOTO = testdata::WALLPAPERS + "/Picture_1A_by_freespace.jpg";  // 1365 × 1074
const std::string CAMERA = testdata::PIXBUF + "/bug725582-testrotate.jpg";        // 640 × 428

class WebpDecoderTest : public testing::ConvertedPhotosTest {};

TEST_F(WebpDecoderTest, ConvertedPhotosDecodeLikeTheirJpeg) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const BitmapData jpeg = decodedFile(PHOTO);
  const struct {
    const char* name;
    std::vector<std::string> options;
    double tolerance;
  } cases[] = {{"lossy.webp", {"-q", "90"}, 2.5}, {"lossless.webp", {"-lossless"}, 0.5}};
  for (const auto& c : cases) {
    std::vector<std::string> argv = {"cwebp", "-quiet"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {PHOTO, "-o", pathOf(c.name)});
    const std::vector<uint8_t> bytes = convert(argv, c.name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(sniffImageFormat(bytes), ImageFormat::Webp);
    Result<ImageInfo> info = probeImage(bytes);
    ASSERT_TRUE(info.ok()) << info.error().message;
    EXPECT_EQ(info->width, 1365);
    EXPECT_EQ(info->height, 1074);
    EXPECT_FALSE(info->transparent);
    const BitmapData webp = decoded(bytes);
    EXPECT_FALSE(webp.transparent());
    EXPECT_TRUE(std::all_of(webp.pixels().begin(), webp.pixels().end(),
                            [](uint32_t p) { return (p >> 24) == 0xFF; }));
    EXPECT_LT(meanColorDiff(webp, jpeg), c.tolerance) << c.name;
  }
}

// Lossless files of another package next to PNGs of the same pixels, alpha included.
TEST(WebpDecoder, LosslessFilesEqualTheirPngTwins) {
  for (const char* name :
       {"tux", "yellow_rose", "blue-purple-pink", "gopher-doc.1bpp", "gopher-doc.8bpp"}) {
    const std::string webp = testdata::GOIMAGE + "/" + name + ".lossless.webp";
    const std::string png = testdata::GOIMAGE + "/" + name + ".png";
    VEXELON_REQUIRE_FILE(webp);
    VEXELON_REQUIRE_FILE(png);
    const BitmapData a = decodedFile(webp);
    const BitmapData b = decodedFile(png);
    ASSERT_EQ(a.width(), b.width()) << name;
    ASSERT_EQ(a.height(), b.height()) << name;
    EXPECT_EQ(a.transparent(), b.transparent()) << name;
    EXPECT_EQ(a.getVector(), b.getVector()) << name;
  }
}

// Lossy colour with a lossless alpha plane; libwebp's own dwebp gives the reference pixels
// (lossy chroma on so small and saturated a picture strays far from the PNG's colours).
TEST_F(WebpDecoderTest, LossyPicturesWithAlphaMatchTheReferenceDecoder) {
  const std::string png = testdata::PNGSUITE + "/basic/basn6a08.png";
  VEXELON_REQUIRE_FILE(png);
  const BitmapData original = decodedFile(png);
  const BitmapData webp = decoded(convert(
      {"cwebp", "-quiet", "-q", "90", "-exact", png, "-o", pathOf("alpha.webp")}, "alpha.webp"));
  const BitmapData reference = decoded(
      convert({"dwebp", "-quiet", pathOf("alpha.webp"), "-o", pathOf("alpha.png")}, "alpha.png"));
  ASSERT_TRUE(webp.transparent());
  EXPECT_EQ(webp.getVector(), reference.getVector());
  ASSERT_EQ(webp.pixels().size(), original.pixels().size());
  for (size_t i = 0; i < webp.pixels().size(); ++i) {
    ASSERT_EQ(webp.pixels()[i] >> 24, original.pixels()[i] >> 24) << i;
  }
}

TEST_F(WebpDecoderTest, AnAnimationGivesItsFirstFrame) {
  VEXELON_REQUIRE_FILE(CAMERA);
  const BitmapData camera = decodedFile(CAMERA);
  const BitmapData green = testing::makePicture(640, 428, false, 0xFF20C040);
  Result<std::vector<uint8_t>> greenPng = encodePng(green);
  ASSERT_TRUE(greenPng.ok());
  ASSERT_TRUE(writeFileAtomically(pathOf("green.png"), *greenPng).ok());
  const std::vector<uint8_t> anim = convert(
      {"img2webp", "-lossy", "-q", "80", CAMERA, pathOf("green.png"), "-o", pathOf("anim.webp")},
      "anim.webp");
  Result<ImageInfo> info = probeImage(anim);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->width, 640);
  EXPECT_EQ(info->height, 428);
  const BitmapData first = decoded(anim);
  EXPECT_FALSE(first.transparent());
  EXPECT_LT(meanColorDiff(first, camera), 4.0);  // the second frame is 70 levels away
  // The demuxer wants every frame: a cut after the first one is still an error.
  for (size_t keep : {anim.size() / 2, anim.size() - 1}) {
    EXPECT_FALSE(decodeImage(std::span(anim).first(keep)).ok()) << "cut to " << keep;
  }
}

size_t find(const std::vector<uint8_t>& bytes, const char* fourcc) {
  const auto at = std::search(bytes.begin(), bytes.end(), fourcc, fourcc + 4);
  return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

TEST_F(WebpDecoderTest, TruncatedOrDamagedFilesAreErrors) {
  VEXELON_REQUIRE_FILE(CAMERA);
  const struct {
    const char* name;
    const char* option;
    const char* chunk;
  } cases[] = {{"lossy.webp", "-q", "VP8 "}, {"lossless.webp", "-lossless", "VP8L"}};
  for (const auto& c : cases) {
    std::vector<std::string> argv = {"cwebp", "-quiet", c.option};
    if (std::string(c.option) == "-q") argv.push_back("80");
    argv.insert(argv.end(), {CAMERA, "-o", pathOf(c.name)});
    const std::vector<uint8_t> whole = convert(argv, c.name);
    ASSERT_TRUE(decodeImage(whole).ok()) << c.name;
    // Inside the RIFF header, just after the frame header, at half, one byte short.
    for (size_t keep : {size_t{20}, size_t{40}, whole.size() / 2, whole.size() - 1}) {
      Result<BitmapData> r = decodeImage(std::span(whole).first(keep));
      ASSERT_FALSE(r.ok()) << c.name << " cut to " << keep;
      EXPECT_NE(r.error().message.find("WebP"), std::string::npos) << r.error().message;
    }
    // A damaged frame header.
    const size_t chunk = find(whole, c.chunk);
    ASSERT_NE(chunk, std::string::npos);
    std::vector<uint8_t> bad = whole;
    for (size_t i = chunk + 8; i < chunk + 14; ++i) bad[i] ^= 0xFF;
    EXPECT_FALSE(decodeImage(bad).ok()) << c.name;
    // Damage in the coded data may go unnoticed (there is no checksum); if so, whole.
    for (size_t at = chunk + 64; at + 16 < whole.size(); at += whole.size() / 7) {
      bad = whole;
      for (size_t i = at; i < at + 16; ++i) bad[i] ^= 0x5A;
      Result<BitmapData> r = decodeImage(bad);
      if (!r.ok()) continue;
      EXPECT_EQ(r->width(), 640) << c.name << " damaged at " << at;
      EXPECT_EQ(r->height(), 428) << c.name << " damaged at " << at;
    }
  }
}

void putLittleEndian(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A RIFF WebP file of the given chunks (four letters, then the payload).
std::vector<uint8_t> riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  std::vector<uint8_t> body = {'W', 'E', 'B', 'P'};
  for (const auto& [fourcc, payload] : chunks) {
    body.insert(body.end(), fourcc.begin(), fourcc.end());
    putLittleEndian(body, static_cast<uint32_t>(payload.size()), 4);
    body.insert(body.end(), payload.begin(), payload.end());
    if (payload.size() % 2 != 0) body.push_back(0);
  }
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  putLittleEndian(file, static_cast<uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

std::vector<uint8_t> vp8x(uint8_t flags, uint32_t width, uint32_t height) {
  std::vector<uint8_t> p = {flags, 0, 0, 0};
  putLittleEndian(p, width - 1, 3);
  putLittleEndian(p, height - 1, 3);
  return p;
}

// Headers that declare more than the cap, with next to no data behind them: refused from the
// header alone, before any canvas is allocated.
TEST(WebpDecoder, HugeDeclaredSizesAreRefusedFromTheHeader) {
  constexpr uint8_t ANIMATION = 0x02;
  const std::vector<uint8_t> anim = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0};  // background, loop count
  std::vector<uint8_t> vp8l = {0x2F};  // the lossless signature, then 14-bit sides less one
  putLittleEndian(vp8l, (16383 - 1) | ((16383 - 1) << 14), 4);
  vp8l.insert(vp8l.end(), 16, 0);
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    int side;
  } cases[] = {
      {"animation canvas", riff({{"VP8X", vp8x(ANIMATION, 30000, 30000)}, {"ANIM", anim}}), 30000},
      {"lossless picture", riff({{"VP8L", vp8l}}), 16383},
  };
  for (const auto& c : cases) {
    Result<ImageInfo> info = probeImage(c.file);
    ASSERT_TRUE(info.ok()) << c.what << ": " << info.error().message;
    EXPECT_EQ(info->width, c.side);
    EXPECT_EQ(info->height, c.side);
    Result<BitmapData> r = decodeImage(c.file);
    ASSERT_FALSE(r.ok()) << c.what;
    const std::string size = std::to_string(c.side) + " x " + std::to_string(c.side);
    EXPECT_NE(r.error().message.find(size + " is too large"), std::string::npos)
        << r.error().message;
  }
  // A still picture's canvas must be its frame's size: a large one with a small frame is
  // damage, not a size to allocate.
  std::vector<uint8_t> tiny = {0x2F};
  putLittleEndian(tiny, 0, 4);  // 1 × 1
  tiny.insert(tiny.end(), 4, 0);
  EXPECT_TRUE(probeImage(riff({{"VP8X", vp8x(0, 1, 1)}, {"VP8L", tiny}})).ok());
  const std::vector<uint8_t> mismatch = riff({{"VP8X", vp8x(0, 30000, 30000)}, {"VP8L", tiny}});
  EXPECT_FALSE(probeImage(mismatch).ok());
  EXPECT_FALSE(decodeImage(mismatch).ok());
}

}  // namespace
}  // namespace vexelon
