#include "camera/PhotoReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Vexelon.h"
#include "platform/File.h"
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
  const std::string missing = testing::TempDir() + "vexelon-no-such-photo.jpg";
  const std::string garbage = testing::TempDir() + "vexelon-not-a-photo.jpg";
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

}  // namespace
}  // namespace vexelon
