#include "camera/PhotoReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "camera/EXIFO.h"
#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageEncoder.h"
#include "shell/Vexelon.h"
#include "support/HeifWriter.h"
#include "support/PhotoSegments.h"
#include "support/PhotoTools.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

// Mean absolute difference per colour channel, 0–255.
double meanAbsDiff(const BitmapData& a, const BitmapData& b) {
  EXPECT_EQ(a.width(), b.width());
  EXPECT_EQ(a.height(), b.height());
  if (a.width() != b.width() || a.height() != b.height()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const uint32_t p = a.getPixel(x, y), q = b.getPixel(x, y);
      for (int shift : {0, 8, 16}) {
        sum +=
            std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
      }
    }
  }
  return sum / (3.0 * a.width() * a.height());
}

Photo read(const std::string& path) {
  auto photo = readPhotoFile(path);
  EXPECT_TRUE(photo.ok()) << photo.error().message;
  if (!photo) return {};
  return std::move(photo).value();
}

// JPEG noise between separately compressed copies of one picture stays well under this;
// a picture turned or mirrored the wrong way differs far more (checked below).
constexpr double SAME_PICTURE = 2.0;

TEST(PhotoReader, EveryOrientationComesOutUpright) {
  const std::string reference = testdata::ORIENTATION + "/orientation_1.jpg";
  VEXELON_REQUIRE_FILE(reference);
  const Photo upright = read(reference);
  ASSERT_EQ(upright.picture.width(), 50);
  ASSERT_EQ(upright.picture.height(), 70);

  // The picture is asymmetric enough that a wrong mirror cannot pass for the right one.
  for (int wrong : {2, 3, 4}) {
    auto turned = Vexelon::getFormattedOriginalBmd(upright.picture, 50, 70, wrong);
    ASSERT_TRUE(turned.ok());
    EXPECT_GT(meanAbsDiff(*turned, upright.picture), 3 * SAME_PICTURE) << wrong;
  }

  for (int code = 0; code <= 8; ++code) {
    const std::string path =
        testdata::ORIENTATION + "/orientation_" + std::to_string(code) + ".jpg";
    VEXELON_REQUIRE_FILE(path);
    const Photo photo = read(path);
    EXPECT_EQ(photo.orientation, code) << path;
    const bool swapped = code >= 5;
    EXPECT_EQ(photo.storedWidth, swapped ? 70 : 50) << path;
    EXPECT_EQ(photo.storedHeight, swapped ? 50 : 70) << path;
    EXPECT_LT(meanAbsDiff(photo.picture, upright.picture), SAME_PICTURE) << path;
  }
}

TEST(PhotoReader, SmallPhotoIsTurnedToo) {
  // Far below the size at which a streamed photo's EXIF is read: a whole file is read anyway.
  const std::string path = testdata::ORIENTATION + "/orientation_6.jpg";
  VEXELON_REQUIRE_FILE(path);
  auto bytes = readFile(path);
  ASSERT_TRUE(bytes.ok());
  ASSERT_LT(bytes->size(), 65536u);
  auto photo = readPhoto(*bytes);
  ASSERT_TRUE(photo.ok()) << photo.error().message;
  EXPECT_EQ(photo->orientation, 6);
  EXPECT_EQ(photo->picture.width(), photo->storedHeight);
  EXPECT_EQ(photo->picture.height(), photo->storedWidth);
}

TEST(PhotoReader, CameraPhotoMatchesItsUprightReference) {
  // A 640 × 428 camera JPEG with orientation 6 (stored as SLONG) and a 428 × 640 PNG of the
  // same picture standing upright.
  const std::string jpeg = testdata::PIXBUF + "/bug725582-testrotate.jpg";
  const std::string png = testdata::PIXBUF + "/bug725582-testrotate.png";
  VEXELON_REQUIRE_FILE(jpeg);
  VEXELON_REQUIRE_FILE(png);
  const Photo photo = read(jpeg);
  const Photo reference = read(png);
  EXPECT_EQ(photo.orientation, 6);
  EXPECT_EQ(photo.storedWidth, 640);
  EXPECT_EQ(photo.storedHeight, 428);
  EXPECT_EQ(reference.orientation, 0);
  ASSERT_EQ(photo.picture.width(), 428);
  ASSERT_EQ(photo.picture.height(), 640);
  EXPECT_LT(meanAbsDiff(photo.picture, reference.picture), SAME_PICTURE);
}

TEST(PhotoReader, ErrorsNameTheFile) {
  const std::string missing = ::testing::TempDir() + "vexelon-no-such-photo.jpg";
  const std::string garbage =
      ::testing::TempDir() + "vexelon-not-a-photo-" + std::to_string(::getpid()) + ".jpg";
  std::ofstream(garbage) << "\xFF\xD8 this is not a picture";
  for (const std::string& path : {missing, garbage}) {
    auto photo = readPhotoFile(path);
    ASSERT_FALSE(photo.ok()) << path;
    EXPECT_NE(photo.error().message.find(path), std::string::npos) << photo.error().message;
  }
  EXPECT_EQ(readPhotoFile(garbage).error().message.rfind(garbage + ": ", 0), 0u);
  std::remove(garbage.c_str());
}

TEST(PhotoReader, EmptyBytesAreAnError) {
  EXPECT_FALSE(readPhoto({}).ok());
}

// Phones write HEIF and WebP too. The camera photo above is stored sideways with orientation 6
// in its EXIF; its PNG twin stands upright.
class PhotoReaderFormats : public testing::ConvertedPhotosTest {
 protected:
  // One more lossy generation than the JPEG adds about a level; a wrong turn costs tens.
  static constexpr double REENCODED = 3.0;

  static inline const std::string CAMERA = testdata::PIXBUF + "/bug725582-testrotate.jpg";
  static inline const std::string UPRIGHT = testdata::PIXBUF + "/bug725582-testrotate.png";

  // The TIFF structure of the JPEG's APP1 Exif segment: FF E1, a length, "Exif\0\0", TIFF.
  static std::vector<uint8_t> exifOf(const std::vector<uint8_t>& jpeg) {
    const uint8_t id[] = {'E', 'x', 'i', 'f', 0, 0};
    const auto at = std::search(jpeg.begin(), jpeg.end(), id, id + 6);
    EXPECT_TRUE(at != jpeg.end() && at - jpeg.begin() >= 4);
    if (at == jpeg.end() || at - jpeg.begin() < 4) return {};
    const size_t length = size_t{at[-2]} << 8 | at[-1];
    return {at + 6, at - 2 + static_cast<ptrdiff_t>(length)};
  }

  static Photo readBytes(std::span<const uint8_t> bytes) {
    auto photo = readPhoto(bytes);
    EXPECT_TRUE(photo.ok()) << photo.error().message;
    return photo.ok() ? std::move(photo).value() : Photo{};
  }
};

// HEIF says how to show its picture in its own boxes, which libheif applies; the EXIF block
// phones add says the same again and must not turn the picture a second time.
TEST_F(PhotoReaderFormats, HeifIsTurnedByItsOwnTransformOnly) {
  VEXELON_REQUIRE_FILE(CAMERA);
  VEXELON_REQUIRE_FILE(UPRIGHT);
  const Photo reference = read(UPRIGHT);
  auto jpeg = readFile(CAMERA);
  ASSERT_TRUE(jpeg.ok());
  auto stored = decodeImage(*jpeg);
  ASSERT_TRUE(stored.ok());
  const std::vector<uint8_t> exif = exifOf(*jpeg);
  ASSERT_EQ(exif[0], 'I');

  // Stored sideways with a rotation box and the camera's EXIF, as phones write them.
  auto turned = testing::writeHeif(*stored, 6, exif);
  ASSERT_TRUE(turned.ok()) << turned.error().message;
  const Photo photo = readBytes(*turned);
  EXPECT_EQ(photo.orientation, 0);
  EXPECT_EQ(photo.storedWidth, 428);  // libheif's picture is upright already
  EXPECT_EQ(photo.storedHeight, 640);
  EXPECT_LT(meanAbsDiff(photo.picture, reference.picture), REENCODED);

  // heif-enc copies the EXIF but writes no rotation box: shown as stored, as every HEIF
  // reader shows it.
  const std::vector<uint8_t> plain =
      convert({"heif-enc", "-q", "90", "-o", pathOf("camera.heic"), CAMERA}, "camera.heic");
  const Photo asStored = readBytes(plain);
  EXPECT_EQ(asStored.orientation, 0);
  EXPECT_EQ(asStored.picture.width(), 640);
  EXPECT_EQ(asStored.picture.height(), 428);
  EXPECT_LT(meanAbsDiff(asStored.picture, *stored), REENCODED);
}

// A WebP keeps EXIF in a chunk of its own; its orientation is applied as a JPEG's is.
TEST_F(PhotoReaderFormats, WebpIsTurnedByItsExifChunk) {
  VEXELON_REQUIRE_FILE(CAMERA);
  VEXELON_REQUIRE_FILE(UPRIGHT);
  const Photo reference = read(UPRIGHT);

  // cwebp copies the camera's EXIF as the bare TIFF structure.
  const Photo camera = readBytes(convert(
      {"cwebp", "-quiet", "-q", "90", "-metadata", "exif", CAMERA, "-o", pathOf("exif.webp")},
      "exif.webp"));
  EXPECT_EQ(camera.orientation, 6);
  EXPECT_EQ(camera.storedWidth, 640);
  EXPECT_LT(meanAbsDiff(camera.picture, reference.picture), REENCODED);

  const std::vector<uint8_t> bare =
      convert({"cwebp", "-quiet", "-q", "90", CAMERA, "-o", pathOf("bare.webp")}, "bare.webp");
  const Photo asStored = readBytes(bare);
  EXPECT_EQ(asStored.orientation, 0);
  EXPECT_EQ(asStored.picture.width(), 640);

  // Some writers keep the JPEG segment's "Exif\0\0" before the TIFF header.
  const std::vector<uint8_t> exif8 = {'E', 'x', 'i', 'f', 0, 0,    'I',  'I', 42, 0, 8,
                                      0,   0,   0,   1,   0, 0x12, 0x01, 3,   0,  1, 0,
                                      0,   0,   8,   0,   0, 0,    0,    0,   0,  0};
  ASSERT_TRUE(writeFileAtomically(pathOf("eight.exif"), exif8).ok());
  const Photo ccw = readBytes(convert({"webpmux", "-set", "exif", pathOf("eight.exif"),
                                       pathOf("bare.webp"), "-o", pathOf("eight.webp")},
                                      "eight.webp"));
  EXPECT_EQ(ccw.orientation, 8);
  auto expected = Vexelon::getFormattedOriginalBmd(asStored.picture, 640, 428, 8);
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(meanAbsDiff(ccw.picture, *expected), 0.0);  // the same pixels, turned
}

using Bytes = std::vector<uint8_t>;
using testing::exifSegmentStart;
using testing::insertedAt;
using testing::jpegSegment;
using testing::pngChunk;
using testing::pngChunkStart;

// What other writers put in front of the Exif segment; each used to hide the orientation.
TEST_F(PhotoReaderFormats, JpegOrientationIsFoundBehindOtherSegments) {
  VEXELON_REQUIRE_FILE(CAMERA);
  VEXELON_REQUIRE_FILE(UPRIGHT);
  const Photo reference = read(UPRIGHT);
  const Bytes camera = readFile(CAMERA).value();
  const size_t exifAt = exifSegmentStart(camera);
  ASSERT_GT(exifAt, 2u);
  ASSERT_EQ(EXIFO::findExifSegment(camera, 0).position, exifAt + 2);
  const std::string icc("ICC_PROFILE\0\1\1", 14);
  const struct {
    const char* name;
    Bytes before;
  } cases[] = {
      {"comment", jpegSegment(0xFE, "made by hand", 40)},
      {"ICC profile", jpegSegment(0xE2, icc, 3000)},
      {"XMP packet", jpegSegment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29), 900)},
      {"long JFIF extension", jpegSegment(0xE0, std::string("JFXX\0\x13", 6), 16 + 3 * 3 * 3)},
      // Past the bytes a streamed photo is first looked at with.
      {"two large ICC segments", testing::twoIccSegments()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = insertedAt(camera, exifAt, c.before);
    const Photo photo = readBytes(bytes);
    EXPECT_EQ(photo.orientation, 6);
    EXPECT_LT(meanAbsDiff(photo.picture, reference.picture), SAME_PICTURE);
    // The first bytes of a streamed photo tell it, or say that more must come first.
    const std::span<const uint8_t> first = std::span<const uint8_t>(bytes).first(65536);
    EXPECT_EQ(orientationComesLater(first), exifAt + c.before.size() + 12 > 65536);
    EXPECT_FALSE(orientationComesLater(bytes));
  }
}

// The camera's sideways pixels as a PNG, with its EXIF in an eXIf chunk before or after them.
TEST_F(PhotoReaderFormats, PngIsTurnedByItsExifChunk) {
  VEXELON_REQUIRE_FILE(CAMERA);
  VEXELON_REQUIRE_FILE(UPRIGHT);
  const Photo reference = read(UPRIGHT);
  const Bytes camera = readFile(CAMERA).value();
  const Bytes stored = encodePng(decodeImage(camera).value()).value();
  const Bytes exif = pngChunk("eXIf", exifOf(camera));
  for (const char* before : {"IDAT", "IEND"}) {
    SCOPED_TRACE(before);
    const Bytes bytes = insertedAt(stored, pngChunkStart(stored, before), exif);
    const Photo photo = readBytes(bytes);
    EXPECT_EQ(photo.orientation, 6);
    EXPECT_EQ(photo.storedWidth, 640);
    EXPECT_LT(meanAbsDiff(photo.picture, reference.picture), SAME_PICTURE);
    EXPECT_TRUE(orientationComesLater(std::span<const uint8_t>(bytes).first(65536)));
  }
  EXPECT_EQ(readBytes(stored).orientation, 0);
}

}  // namespace
}  // namespace vexelon
