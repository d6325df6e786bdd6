// The PNG files of art pictures: our encoder trades some size for speed, within a bound.
#include <gtest/gtest.h>

#include <string>

#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageEncoder.h"
#include "renderers/RenderStyleCatalogue.h"
#include "support/LibpngEncode.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

// Takes one photo through the whole path, from decoding over sites and triangles to a styled
// render, so that the encoder is measured on real art pictures rather than on a synthetic pattern.
TEST(ArtPictureFiles, PngIsAtMostHalfAgainLibpngsDefault) {
  const std::string photo = testdata::WALLPAPERS + "/Dragonfly_by_Bolly.jpg";
  VEXELON_REQUIRE_FILE(photo);
  auto bytes = readFile(photo);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  auto picture = decodeImageAtLeast(*bytes, 1024, 768);
  ASSERT_TRUE(picture.ok()) << picture.error().message;
  Dizor d;
  ASSERT_TRUE(d.eat(*picture, 1024, 768).ok());
  // The fixed seed comes before any generator runs, so that random draws, and with them the file
  // sizes compared below, repeat from run to run.
  Random::seed(1);
  d.addBounds();
  d.generatorCannyEdges();
  d.capSites(6000);
  d.triangulize();
  // A flat fill, flat fills with outlines, gradients on black.
  for (const char* style : {"ZOZAZOVOVAD", "STAINED GLASS\nWHITE", "FROZEN"}) {
    SCOPED_TRACE(style);
    RenderStyleState state;
    state.renderStyle = RenderStyleCatalogue::find(style).value();
    int dirty = 0;
    const RenderStyleOutcome outcome = RenderStyleCatalogue::apply(state, d, dirty);
    ASSERT_TRUE(d.render(d.bitmapData, d.originalScreenSizeBmd, RenderQuality::High, 1).ok());
    (void)outcome;
    auto ours = encodePng(d.bitmapData);
    ASSERT_TRUE(ours.ok()) << ours.error().message;
    const std::vector<uint8_t> reference = testing::libpngEncode(d.bitmapData);
    ASSERT_FALSE(reference.empty());
    // Compared as doubles: against a reference of 1,000,000 bytes, ours may take up to 1,500,000.
    EXPECT_LE(static_cast<double>(ours->size()), 1.5 * static_cast<double>(reference.size()))
        << ours->size() << " bytes against libpng's " << reference.size();
    // The size bound alone would also pass an encoder that dropped detail, so the decoded file
    // must give back exactly the rendered pixels.
    EXPECT_EQ(decodeImage(*ours)->getVector(), d.bitmapData.getVector());
  }
}

}  // namespace
}  // namespace vexelon
