#include "platform/raster/HeifDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "camera/Upright.h"
#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "support/HeifWriter.h"
#include "support/PhotoTools.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using testing::decoded;
using testing::decodedFile;
using testing::meanColorDiff;

// A 1365 × 1074 photo: odd-sized, so heif-enc stores it as a grid cropped to size.
const std::string PHOTO = testdata::WALLPAPERS + "/Picture_1A_by_freespace.jpg";
// A 640 × 428 camera photo, stored sideways with EXIF orientation 6.
const std::string CAMERA = testdata::PIXBUF + "/bug725582-testrotate.jpg";

class HeifDecoderTest : public testing::ConvertedPhotosTest {};

TEST_F(HeifDecoderTest, ConvertedPhotosDecodeLikeTheirJpeg) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const BitmapData jpeg = decodedFile(PHOTO);
  // HEVC at quality 90 and AV1 (AVIF) at 60 stay within a few levels of the JPEG on average.
  const struct {
    const char* name;
    std::vector<std::string> options;
    double tolerance;
  } cases[] = {{"photo.heic", {"-q", "90"}, 2.5}, {"photo.avif", {"-A", "-q", "60"}, 4.5}};
  for (const auto& c : cases) {
    std::vector<std::string> argv = {"heif-enc"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {"-o", pathOf(c.name), PHOTO});
    const std::vector<uint8_t> bytes = convert(argv, c.name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(sniffImageFormat(bytes), ImageFormat::Heif) << c.name;
    Result<ImageInfo> info = probeImage(bytes);
    ASSERT_TRUE(info.ok()) << c.name << ": " << info.error().message;
    EXPECT_EQ(info->width, 1365);
    EXPECT_EQ(info->height, 1074);
    EXPECT_FALSE(info->transparent);
    const BitmapData heif = decoded(bytes);
    EXPECT_FALSE(heif.transparent());
    EXPECT_TRUE(std::all_of(heif.pixels().begin(), heif.pixels().end(),
                            [](uint32_t p) { return (p >> 24) == 0xFF; }));
    EXPECT_LT(meanColorDiff(heif, jpeg), c.tolerance) << c.name;
  }
}

// libheif codes alpha as a second, lossy picture; its own heif-convert gives the reference.
TEST_F(HeifDecoderTest, AlphaIsKeptAsTheReferenceDecoderGivesIt) {
  const std::string png = testdata::PNGSUITE + "/basic/basn6a08.png";
  VEXELON_REQUIRE_FILE(png);
  const BitmapData original = decodedFile(png);
  const BitmapData heif =
      decoded(convert({"heif-enc", "-q", "90", "-o", pathOf("alpha.heic"), png}, "alpha.heic"));
  const BitmapData reference =
      decoded(convert({"heif-convert", pathOf("alpha.heic"), pathOf("alpha.png")}, "alpha.png"));
  ASSERT_TRUE(heif.transparent());
  EXPECT_EQ(heif.getVector(), reference.getVector());
  ASSERT_EQ(heif.pixels().size(), original.pixels().size());
  double alphaDiff = 0;
  for (size_t i = 0; i < heif.pixels().size(); ++i) {
    alphaDiff += std::abs(static_cast<int>(heif.pixels()[i] >> 24) -
                          static_cast<int>(original.pixels()[i] >> 24));
  }
  EXPECT_LT(alphaDiff / static_cast<double>(heif.pixels().size()), 1.0);

  // The same coded pixels flagged as premultiplied come out divided by their alpha.
  const BitmapData flagged = decoded(
      convert({"heif-enc", "-q", "90", "--premultiplied-alpha", "-o", pathOf("pre.heic"), png},
              "pre.heic"));
  ASSERT_EQ(flagged.pixels().size(), heif.pixels().size());
  for (size_t i = 0; i < heif.pixels().size(); ++i) {
    const uint32_t p = heif.pixels()[i], a = p >> 24;
    uint32_t want = a << 24;
    for (int shift : {0, 8, 16}) {
      const uint32_t c =
          a == 0 ? 0 : std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a);
      want |= c << shift;
    }
    ASSERT_EQ(flagged.pixels()[i], want) << i;
  }
}

// libheif writes the rotation and mirror boxes for an EXIF-style code; the decoder must show
// the picture turned by them, exactly as turning the stored pixels ourselves would.
TEST_F(HeifDecoderTest, TheFilesOwnRotationAndMirrorAreApplied) {
  const std::string path = testdata::ORIENTATION + "/orientation_1.jpg";
  VEXELON_REQUIRE_FILE(path);
  const BitmapData stored = decodedFile(path);  // 50 × 70, asymmetric
  for (int code = 1; code <= 8; ++code) {
    Result<std::vector<uint8_t>> heif = testing::writeHeif(stored, code);
    ASSERT_TRUE(heif.ok()) << heif.error().message;
    Result<BitmapData> expected = turnUpright(stored, 50, 70, code);
    ASSERT_TRUE(expected.ok());
    Result<ImageInfo> info = probeImage(*heif);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->width, expected->width()) << code;
    const BitmapData got = decoded(*heif);
    EXPECT_LT(meanColorDiff(got, *expected), 3.0) << code;
  }
}

// The offset of a box type (or any four letters) in the file, or npos.
size_t find(const std::vector<uint8_t>& bytes, const char* fourcc) {
  const auto at = std::search(bytes.begin(), bytes.end(), fourcc, fourcc + 4);
  return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

TEST_F(HeifDecoderTest, TruncatedOrDamagedFilesAreErrors) {
  VEXELON_REQUIRE_FILE(CAMERA);
  const std::vector<uint8_t> whole =
      convert({"heif-enc", "-q", "80", "-o", pathOf("camera.heic"), CAMERA}, "camera.heic");
  ASSERT_FALSE(whole.empty());
  ASSERT_TRUE(decodeImage(whole).ok());
  for (size_t keep : {size_t{24}, size_t{400}, whole.size() / 2, whole.size() - 1}) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(keep));
    Result<BitmapData> r = decodeImage(cut);
    ASSERT_FALSE(r.ok()) << "cut to " << keep;
    EXPECT_NE(r.error().message.find("HEIF"), std::string::npos) << r.error().message;
  }
  struct Damage {
    const char* box;
    size_t offset;  // from the box type
    size_t length;
  };
  // No item locations, no picture size, a primary item that does not exist.
  for (const Damage& d : {Damage{"iloc", 0, 1}, Damage{"ispe", 0, 1}, Damage{"pitm", 8, 2}}) {
    std::vector<uint8_t> bad = whole;
    const size_t at = find(bad, d.box);
    ASSERT_NE(at, std::string::npos) << d.box;
    for (size_t i = at + d.offset; i < at + d.offset + d.length; ++i) bad[i] ^= 0xFF;
    Result<BitmapData> r = decodeImage(bad);
    EXPECT_FALSE(r.ok()) << d.box;
  }
  // Damage inside the coded picture: HEVC has no checksum, so it may decode; if so, whole.
  const size_t mdat = find(whole, "mdat");
  ASSERT_NE(mdat, std::string::npos);
  for (size_t at = mdat + 64; at < whole.size() - 64; at += (whole.size() - mdat) / 7) {
    std::vector<uint8_t> bad = whole;
    for (size_t i = at; i < at + 16; ++i) bad[i] ^= 0x5A;
    Result<BitmapData> r = decodeImage(bad);
    if (!r.ok()) continue;
    EXPECT_EQ(r->width(), 640);
    EXPECT_EQ(r->height(), 428);
  }
}

// The size in the header decides before anything is decoded; a header that disagrees with
// the coded picture is not believed either way.
TEST_F(HeifDecoderTest, HeaderSizesAreCheckedBeforeAndAfterDecoding) {
  VEXELON_REQUIRE_FILE(CAMERA);
  const std::vector<uint8_t> whole =
      convert({"heif-enc", "-q", "50", "-o", pathOf("small.heic"), CAMERA}, "small.heic");
  const size_t ispe = find(whole, "ispe");
  ASSERT_NE(ispe, std::string::npos);
  const struct {
    uint32_t side;
    const char* says;
  } cases[] = {
      {20000, "20000 x 20000 is too large"},  // over our cap, under libheif's own
      {60000, "too large"},                   // over libheif's cap: refused while reading
      {1000, "decodes to 640 x 428"},         // allowed, but not what the stream holds
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = whole;
    for (size_t field : {ispe + 8, ispe + 12}) {  // after the version and flags
      for (int i = 0; i < 4; ++i) bad[field + i] = static_cast<uint8_t>(c.side >> (24 - 8 * i));
    }
    Result<BitmapData> r = decodeImage(bad);
    ASSERT_FALSE(r.ok()) << c.side;
    EXPECT_NE(r.error().message.find(c.says), std::string::npos) << r.error().message;
    if (c.side == 20000) {
      Result<ImageInfo> info = probeImage(bad);
      ASSERT_TRUE(info.ok());
      EXPECT_EQ(info->width, 20000);
    }
  }
}

TEST(HeifDecoder, OnlyHeifBrandsAreTakenForHeif) {
  auto ftyp = [](const char* major, const char* compatible) {
    std::vector<uint8_t> box(20, 0);  // size, type, major brand, version, one compatible brand
    box[3] = 20;
    std::memcpy(&box[4], "ftyp", 4);
    std::memcpy(&box[8], major, 4);
    std::memcpy(&box[16], compatible, 4);
    return box;
  };
  EXPECT_TRUE(heif::hasSignature(ftyp("heic", "mif1")));
  EXPECT_TRUE(heif::hasSignature(ftyp("avif", "mif1")));
  EXPECT_TRUE(heif::hasSignature(ftyp("mp42", "mif1")));   // a still picture inside
  EXPECT_FALSE(heif::hasSignature(ftyp("isom", "mp42")));  // a video
  EXPECT_FALSE(heif::hasSignature(ftyp("qt  ", "qt  ")));
  // Brands past the box's own end do not count.
  std::vector<uint8_t> shortBox = ftyp("isom", "heic");
  shortBox[3] = 16;
  EXPECT_FALSE(heif::hasSignature(shortBox));
  // A HEIF signature with nothing readable behind it is an error, not a crash.
  std::vector<uint8_t> noise = ftyp("heic", "mif1");
  for (int i = 0; i < 500; ++i) noise.push_back(static_cast<uint8_t>(i * 7919 >> 3));
  for (const std::vector<uint8_t>& in : {ftyp("heic", "mif1"), noise}) {
    Result<BitmapData> r = decodeImage(in);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("HEIF"), std::string::npos) << r.error().message;
    EXPECT_FALSE(probeImage(in).ok());
  }
}

}  // namespace
}  // namespace vexelon
