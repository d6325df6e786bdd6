/*
 * Tests the way between the engine and a saved project: captureArtwork copies the picture size,
 * bounds type, sites and saved set out of one engine, and restoreArtwork puts them into another
 * that already holds a picture of the same size. The captured engines are prepared in order:
 * picture, seed, bounds, generated sites, triangulation, density step. A last test checks the
 * preview's size.
 */
#include "project/ProjectArtwork.h"

#include <gtest/gtest.h>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "platform/raster/ImageDecoder.h"
#include "support/EngineFixture.h"
#include "support/TriangleDigest.h"

namespace vexelon {
namespace {

TEST(ProjectArtwork, TheEnginesSitesAndSavedSetAreTakenInStoreOrder) {
  Dizor d;
  testing::eatAtScaleOne(d, testing::positionPicture(120, 90));
  Random::seed(3);
  d.boundsType = 2;
  d.addBounds();
  d.generatorCompositionRandom(200);
  d.triangulize();
  d.capSitesSaveOriginal(0.5);  // a density step: the store is thinned, the full set saved
  ProjectFile p;
  captureArtwork(d, 1024, 768, p);
  EXPECT_EQ(p.screenWidth, 1024);
  EXPECT_EQ(p.pictureWidth, 120);
  EXPECT_EQ(p.pictureHeight, 90);
  EXPECT_EQ(p.boundsType, 2);
  EXPECT_EQ(p.mustSaveSitesBeforeChangingDensity, 0);
  ASSERT_EQ(p.sites.size(), d.sites().size());
  ASSERT_EQ(p.densitySaved.size(), d.originalSites().size());
  EXPECT_LT(p.sites.size(), p.densitySaved.size());
  for (size_t i = 0; i < p.sites.size(); ++i) {
    EXPECT_EQ(p.sites[i], std::make_pair(d.sites()[i]->x, d.sites()[i]->y));
  }
  EXPECT_EQ(p.densitySaved.back(),
            std::make_pair(d.originalSites().back()->x, d.originalSites().back()->y));
}

TEST(ProjectArtwork, ARestoredProjectTriangulatesAndThinsAsTheEngineItWasTakenFrom) {
  Dizor a;
  testing::eatAtScaleOne(a, testing::positionPicture(120, 90));
  Random::seed(5);
  a.addBounds();
  a.generatorCompositionRandom(300);
  a.triangulize();
  a.capSitesSaveOriginal(0.6);
  ProjectFile p;
  captureArtwork(a, 120, 90, p);

  // This engine never runs the generator, so its sites can match a's only by way of p.
  Dizor b;
  testing::eatAtScaleOne(b, testing::positionPicture(120, 90));
  b.addSite(1, 1);  // whatever was there goes
  ASSERT_TRUE(restoreArtwork(b, p).ok());
  a.triangulize();
  b.triangulize();
  EXPECT_EQ(testing::triangleDigest(b.triangles()), testing::triangleDigest(a.triangles()));
  EXPECT_EQ(b.mustSaveSitesBeforeChangingDensity(), a.mustSaveSitesBeforeChangingDensity());
  // The next density step thins the same saved set in both.
  ASSERT_EQ(a.mustSaveSitesBeforeChangingDensity(), 0);
  // The first digest shows only the current triangles; this step would also bring out a saved set
  // that was lost on the way.
  a.capSitesSaveOriginal(0.3);
  b.capSitesSaveOriginal(0.3);
  a.triangulize();
  b.triangulize();
  EXPECT_EQ(testing::triangleDigest(b.triangles()), testing::triangleDigest(a.triangles()));

  // A picture 100 wide does not fit a project taken at 120, and the refusal must leave the
  // engine's one site in place.
  Dizor other;
  testing::eatAtScaleOne(other, testing::positionPicture(100, 90));
  other.addSite(3, 3);
  EXPECT_FALSE(restoreArtwork(other, p).ok());
  EXPECT_EQ(other.numSites(), 1U);
}

TEST(ProjectArtwork, ThePreviewIsAJpegAtMostHalfAKilopixelASide) {
  // The longer side comes down to 512 and the other follows: 300 × 2000 shrinks by 0.256, and 76.8
  // becomes 77. A picture already within 512 keeps its size.
  const struct {
    int w, h, previewW, previewH;
  } cases[] = {{1024, 700, 512, 350}, {300, 2000, 77, 512}, {200, 100, 200, 100}};
  for (const auto& c : cases) {
    auto bytes = projectPreview(testing::positionPicture(c.w, c.h));
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    auto back = decodeImage(*bytes);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->width(), c.previewW) << c.w << "x" << c.h;
    EXPECT_EQ(back->height(), c.previewH) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace vexelon
