/*
 * Runs makePhotoThumbnail on JPEG, PNG and project bytes that the tests encode themselves, and
 * checks the size and colours of the picture it returns. A source of four differently coloured
 * quadrants makes each turn or mirroring visible, because the order of its corners then changes.
 * The same bytes also go through readPhoto, so the thumbnail and the imported photo must agree on
 * which way is up. The remaining tests cover project files, boxes larger than the picture, very
 * thin boxes and input that must give an error.
 */
#include "ui/PhotoThumbnail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/PhotoReader.h"
#include "platform/raster/ImageEncoder.h"
#include "project/ProjectFile.h"
#include "support/ExifJpeg.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t WHITE = 0xFFFFFF;

// 400 × 200 in four quadrants: red, green on top, blue, white below.
BitmapData quadrants() {
  BitmapData b = testing::makePicture(400, 200, false, 0xFF000000);
  b.fillRect({0, 0, 200, 100}, 0xFF000000 | RED);
  b.fillRect({200, 0, 200, 100}, 0xFF000000 | GREEN);
  b.fillRect({0, 100, 200, 100}, 0xFF000000 | BLUE);
  b.fillRect({200, 100, 200, 100}, 0xFF000000 | WHITE);
  return b;
}

// The colour of each corner region, clockwise from the top left, to the nearest pure one.
std::vector<uint32_t> corners(const BitmapData& b) {
  // Snaps each channel to 0 or 0xFF around 0x80, so small JPEG losses do not matter, and drops
  // alpha so the result compares with RED and the others. For example, 0xFFFE0103 becomes
  // 0xFF0000.
  const auto pure = [](uint32_t p) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
      if (((p >> shift) & 0xFF) > 0x80) out |= 0xFFu << shift;
    }
    return out;
  };
  const int w = b.width(), h = b.height();
  // Sampling an eighth in from the edges keeps clear of the middle, where scaling blends the
  // quadrants. At 100 × 50 the points are (12, 6), (87, 6), (87, 43) and (12, 43).
  return {pure(b.getPixel(w / 8, h / 8)), pure(b.getPixel(w - 1 - w / 8, h / 8)),
          pure(b.getPixel(w - 1 - w / 8, h - 1 - h / 8)), pure(b.getPixel(w / 8, h - 1 - h / 8))};
}

TEST(PhotoThumbnail, StandsUpByTheExifOrientationAndFitsTheBox) {
  const std::vector<uint8_t> jpeg = encodeJpeg(quadrants(), 95).value();
  struct Case {
    int orientation;
    int w, h;
    std::vector<uint32_t> corners;
  };
  // 400 × 200 shrinks by 4 to fit the box, giving 100 × 50; codes 5 to 8 swap the sides to 50 ×
  // 100. For code 6 the stored bottom-left blue moves to the top left, so the clockwise list
  // starts with BLUE, RED.
  for (const Case& c : {
           Case{0, 100, 50, {RED, GREEN, WHITE, BLUE}}, Case{1, 100, 50, {RED, GREEN, WHITE, BLUE}},
           Case{2, 100, 50, {GREEN, RED, BLUE, WHITE}},  // mirrored left to right
           Case{3, 100, 50, {WHITE, BLUE, RED, GREEN}},
           Case{4, 100, 50, {BLUE, WHITE, GREEN, RED}},  // mirrored top to bottom
           Case{5, 50, 100, {RED, BLUE, WHITE, GREEN}},  // transposed
           Case{6, 50, 100, {BLUE, RED, GREEN, WHITE}},  // a quarter clockwise
           Case{7, 50, 100, {WHITE, GREEN, RED, BLUE}},  // transversed
           Case{8, 50, 100, {GREEN, WHITE, BLUE, RED}},  // a quarter counter-clockwise
           Case{9, 100, 50, {RED, GREEN, WHITE, BLUE}},  // not a code: as stored
       }) {
    SCOPED_TRACE(c.orientation);
    // Case 0 uses the encoder's bytes with no orientation written into them.
    const std::vector<uint8_t> bytes =
        c.orientation == 0 ? jpeg : testing::withExifOrientation(jpeg, c.orientation);
    Result<BitmapData> t = makePhotoThumbnail(bytes, 100, 100);
    ASSERT_TRUE(t.ok()) << t.error().message;
    EXPECT_EQ(t->width(), c.w);
    EXPECT_EQ(t->height(), c.h);
    EXPECT_EQ(corners(*t), c.corners);
    // As the photo itself is turned when it is taken in.
    Result<Photo> photo = readPhoto(bytes);
    ASSERT_TRUE(photo.ok()) << photo.error().message;
    EXPECT_EQ(corners(photo->picture), c.corners);
  }
}

TEST(PhotoThumbnail, AProjectShowsItsPreviewOfTheArt) {
  ProjectFile project;
  project.screenWidth = project.pictureWidth = 8;
  project.screenHeight = project.pictureHeight = 8;
  // Photo and preview differ in both colour and proportions, so either check reveals which one was
  // used.
  project.photo = encodeJpeg(testing::makePicture(300, 300, false, 0xFF00FF00), 90).value();
  project.preview = encodeJpeg(testing::makePicture(64, 32, false, 0xFFFF0000), 95).value();
  const std::vector<uint8_t> file = writeProjectFile(project).value();
  auto thumb = makePhotoThumbnail(file, 32, 32);
  ASSERT_TRUE(thumb.ok()) << thumb.error().message;
  EXPECT_EQ(thumb->width(), 32);  // the preview's proportions, not the photo's
  EXPECT_EQ(thumb->height(), 16);
  EXPECT_GT((thumb->getPixel(16, 8) >> 16) & 0xFF, 200U);  // red: the art, not the green photo
  // With the preview gone the call must fail, not fall back to the photo that is still in the
  // project.
  project.preview.clear();
  EXPECT_FALSE(makePhotoThumbnail(writeProjectFile(project).value(), 32, 32).ok());
}

TEST(PhotoThumbnail, IsNeverEnlargedAndBadBytesAreErrors) {
  const std::vector<uint8_t> png = encodePng(quadrants()).value();
  Result<BitmapData> small = makePhotoThumbnail(png, 1000, 1000);
  ASSERT_TRUE(small.ok()) << small.error().message;
  EXPECT_EQ(small->width(), 400);
  EXPECT_EQ(small->height(), 200);
  // Height is the tighter limit: 3 / 200 = 0.015, and 400 × 0.015 = 6.
  Result<BitmapData> thin = makePhotoThumbnail(png, 1000, 3);
  ASSERT_TRUE(thin.ok());
  EXPECT_EQ(thin->width(), 6);
  EXPECT_EQ(thin->height(), 3);

  std::vector<uint8_t> cut = png;
  // Half the file still begins like a PNG, so the error has to come from the data ending early.
  cut.resize(cut.size() / 2);
  for (const std::vector<uint8_t>& bad : {cut, std::vector<uint8_t>{}}) {
    EXPECT_FALSE(makePhotoThumbnail(bad, 100, 100).ok()) << bad.size();
  }
  EXPECT_FALSE(makePhotoThumbnail(png, 0, 100).ok());
}

}  // namespace
}  // namespace vexelon
