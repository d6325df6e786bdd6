#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "support/ChildRun.h"
#include "support/EngineFixture.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;
using testing::positionColor;
using testing::positionPicture;

std::vector<std::pair<int, int>> positions(const Dizor& d) {
  std::vector<std::pair<int, int>> out;
  for (const Site* s : d.sites()) out.emplace_back(s->x, s->y);
  return out;
}

struct EatCase {
  int w, h, sw, sh;
  double scale;
  int outW, outH;
};

TEST(DizorEat, FitsThePhotoInsideTheScreenTurnedToItsOrientation) {
  const EatCase cases[] = {
      {4000, 3000, 768, 1024, 0.256, 1024, 768},  // landscape photo, portrait screen
      {3000, 4000, 768, 1024, 0.256, 768, 1024},  // portrait photo keeps the portrait box
      {800, 600, 1024, 768, 1.28, 1024, 768},     // same aspect: sw / w
      {2, 4, 3, 3, 0.75, 2, 3},                   // 1.5 rounds half up to 2
      {1000, 250, 1024, 768, 1.024, 1024, 256},   // wider than the box: touches left and right
  };
  for (const EatCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " on " << c.sw << "x" << c.sh);
    auto photo = BitmapData::create(c.w, c.h, false, 0x808080);
    ASSERT_TRUE(photo.ok());
    Dizor d;
    const auto s = d.eat(*photo, c.sw, c.sh);
    ASSERT_TRUE(s.ok());
    EXPECT_DOUBLE_EQ(s.value(), c.scale);
    EXPECT_EQ(d.w(), c.outW);
    EXPECT_EQ(d.h(), c.outH);
    EXPECT_EQ(d.originalScreenSizeBmd.width(), c.outW);
    EXPECT_EQ(d.bitmapData.height(), c.outH);
    EXPECT_EQ(d.colorBuff().size(), static_cast<size_t>(c.outW) * c.outH);
    EXPECT_EQ(d.grayscale().width(), c.outW >> 1);
    EXPECT_EQ(d.grayscale().height(), c.outH >> 1);
  }
}

TEST(DizorEat, BuildsColourBufferGrayscaleAndOtsuThreshold) {
  // A quarter at level 50 and the rest at 200; the blurred seam adds a few levels between.
  BitmapData photo = testing::makePicture(400, 300, false, 0xC8C8C8);
  photo.fillRect({0, 0, 100, 300}, 0x323232);
  Dizor d;
  eatAtScaleOne(d, photo);
  EXPECT_EQ(d.colorBuff()[10 * 400 + 10], 0xFF323232U);
  EXPECT_EQ(d.colorBuff()[10 * 400 + 300], 0xFFC8C8C8U);
  EXPECT_GE(d.otsuThreshold(), 50U);
  EXPECT_LT(d.otsuThreshold(), 200U);
  for (const uint32_t p : d.grayscale().pixels()) {
    ASSERT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF);
    ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
  }
  // Far from the boundary the blur and the halving change nothing.
  EXPECT_EQ(d.grayscale().getPixel(10, 75), 0x323232U);
  EXPECT_EQ(d.grayscale().getPixel(150, 75), 0xC8C8C8U);
}

TEST(DizorEat, RefusesAnEmptyPhotoAndKeepsTheOldPicture) {
  Dizor d;
  eatAtScaleOne(d, positionPicture(40, 30));
  d.addSite(5, 5);
  const auto s = d.eat(BitmapData{}, 1024, 768);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(d.w(), 40);
  EXPECT_EQ(d.numSites(), 1U);
}

// Everything eat rebuilds and the sites, as one line: equal lines mean an unchanged engine.
std::string engineDigest(const Dizor& d) {
  uint64_t hash = 1469598103934665603ULL;
  const auto mix = [&](std::span<const uint32_t> values) {
    for (const uint32_t v : values) hash = (hash ^ v) * 1099511628211ULL;
  };
  std::ostringstream out;
  out << d.w() << "x" << d.h() << " otsu " << d.otsuThreshold() << " sites";
  for (const Site* s : d.sites()) out << " " << s->x << "," << s->y;
  for (const BitmapData* b :
       {&d.bitmapData, &d.originalScreenSizeBmd, &d.grayscale(), &d.proxyMap(),
        &d.renderWhiteDots(), &d.uiWhiteDots(), &d.uiRedDots()}) {
    out << " " << b->width() << "x" << b->height();
    mix(b->pixels());
  }
  mix(d.colorBuff());
  out << " colours " << d.colorBuff().size() << " hash " << hash;
  return out.str();
}

TEST(DizorEat, RunningOutOfMemoryAnywhereLeavesTheEngineAsItWas) {
#ifdef VEXELON_TEST_ASAN
  GTEST_SKIP() << "needs an address-space cap, which AddressSanitizer does not allow";
#endif
  // Each cap lets the 1024 x 768 buffers (3 MB each) and the filters' threads and scratch get
  // a little further before memory runs out; the last lets the whole eat through.
  constexpr int64_t MB = int64_t{1} << 20;
  int refused = 0;
  int eaten = 0;
  std::vector<int64_t> headrooms;
  for (int64_t mb = 2; mb <= 64; mb += 3) headrooms.push_back(mb * MB);
  headrooms.push_back(4096 * MB);
  for (const int64_t headroom : headrooms) {
    const testing::ChildOutcome out = testing::runInChild(
        [] {
          Dizor d;
          const BitmapData photo = positionPicture(64, 48);
          if (!d.eat(photo, 64, 48)) return std::string("the small photo was refused");
          d.drawSite(10, 10);
          d.drawSite(63, 47);
          const std::string before = engineDigest(d);
          const Result<double> big = d.eat(photo, 1024, 768);
          if (big) {
            const std::string after = engineDigest(d);
            return std::string(d.w() == 1024 && d.numSites() == 0 &&
                                       after.find(" 1024x768 1024x768 512x384 1024x768 1024x768 "
                                                  "1024x768 1024x768 ") != std::string::npos
                                   ? "eaten"
                                   : "eaten, but inconsistent: " + after);
          }
          if (big.error().message.empty()) return std::string("refused without a reason");
          if (engineDigest(d) != before) return "refused, but changed: " + engineDigest(d);
          // The old buffers still take edits at the old size.
          d.drawSite(40, 30);
          d.toggleSite(63, 47);
          d.gumSites(10, 10, 36);
          return d.numSites() == 1 ? std::string("refused") : "edits went wrong after refusal";
        },
        headroom);
    ASSERT_TRUE(out.finished) << "crashed with " << headroom / MB << " MB";
    if (out.report == "refused") {
      ++refused;
    } else if (out.report == "eaten") {
      ++eaten;
    } else {
      ADD_FAILURE() << headroom / MB << " MB: " << out.report;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(eaten, 0);
}

class DizorStore : public ::testing::Test {
 protected:
  void SetUp() override { eatAtScaleOne(d, positionPicture(400, 300)); }
  Dizor d;
};

TEST_F(DizorStore, PlacementStampsTheAreaAndTheThreeDotLayers) {
  ASSERT_EQ(d.drawSite(100, 50), 1);
  const Site* s = d.sites().back();
  EXPECT_EQ(s->color, positionColor(100, 50));
  EXPECT_EQ(d.renderWhiteDots().getPixel32(100, 50), 0xFFFFFFFFU);
  EXPECT_EQ(d.uiWhiteDots().getPixel32(100, 50), 0xFFFFFFFFU);
  EXPECT_EQ(d.uiRedDots().getPixel32(100, 50), 0xFFFF0033U);
  EXPECT_EQ(d.uiRedDots().getPixel32(101, 50), 0U);
  // The disc of radius 6 refuses new sites; beyond it the map is free.
  EXPECT_NE(d.hasSiteFast(106, 50), 0U);
  EXPECT_NE(d.hasSiteFast(100, 44), 0U);
  EXPECT_EQ(d.hasSiteFast(107, 50), 0U);
  EXPECT_EQ(d.hasSiteFast(105, 55), 0U);
  EXPECT_EQ(d.drawSite(104, 52), 0);
  EXPECT_EQ(d.drawSite(107, 50), 1);
  EXPECT_EQ(d.mustSaveSitesBeforeChangingDensity(), 1);
}

TEST_F(DizorStore, PenRefusesPointsOutsideThePicture) {
  for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {400, 0}, {0, 300}}) {
    EXPECT_EQ(d.drawSite(x, y), 0) << x << "," << y;
    d.toggleSite(x, y);
  }
  EXPECT_EQ(d.numSites(), 0U);
  EXPECT_EQ(d.hasSiteFast(-3, 5), 0U);
}

TEST_F(DizorStore, TapTogglesWithTheBlockingRing) {
  d.toggleSite(100, 100);
  ASSERT_EQ(d.numSites(), 1U);
  d.toggleSite(107, 100);  // 7 px: inside the 8 px ring, outside the 6 px removal
  EXPECT_EQ(d.numSites(), 1U);
  d.toggleSite(108, 100);  // squared distance exactly 64: placed
  EXPECT_EQ(positions(d), (std::vector<std::pair<int, int>>{{100, 100}, {108, 100}}));
  d.toggleSite(102, 100);  // removes the first only
  EXPECT_EQ(positions(d), (std::vector<std::pair<int, int>>{{108, 100}}));
  EXPECT_EQ(d.renderWhiteDots().getPixel32(100, 100), 0U);
}

TEST_F(DizorStore, GumRemovesStrictlyInsideTheRadiusAndLeavesFeedback) {
  d.addSite(100, 100);
  d.addSite(124, 100);  // squared distance exactly 576 from the centre
  d.addSite(110, 100);
  d.gumSites(100, 100, 576);
  EXPECT_EQ(positions(d), (std::vector<std::pair<int, int>>{{124, 100}}));
  // Feedback: a red cross around each removed site, its centre left alone.
  EXPECT_EQ(d.bitmapData.getPixel32(100, 99), 0xFFFF0033U);
  EXPECT_EQ(d.bitmapData.getPixel32(111, 100), 0xFFFF0033U);
  EXPECT_EQ(d.bitmapData.getPixel32(100, 100), 0xFF000000U);
  EXPECT_EQ(d.uiWhiteDots().getPixel32(110, 100), 0U);
  EXPECT_EQ(d.hasSiteFast(110, 100), 0U);
}

TEST_F(DizorStore, SitesInRadiusAreListedLastFirstWithoutRemoval) {
  d.addSite(10, 10);
  d.addSite(20, 10);
  d.addSite(40, 10);
  const auto& near = d.getSitesInRadius(15, 10, 26);
  ASSERT_EQ(near.size(), 2U);
  EXPECT_EQ(near[0]->x, 20);
  EXPECT_EQ(near[1]->x, 10);
  EXPECT_EQ(d.numSites(), 3U);
  EXPECT_TRUE(d.getSitesInRadius(15, 10, 25).empty());  // 25 is not < 25
}

TEST_F(DizorStore, BorderSitesFollowBoundsTypeAndArePlacedOnce) {
  d.boundsType = 0;
  d.addBounds();
  EXPECT_EQ(d.numSites(), 0U);
  d.boundsType = 2;
  d.addBounds();
  d.addBounds();
  EXPECT_EQ(
      positions(d),
      (std::vector<std::pair<int, int>>{
          {0, 0}, {399, 299}, {399, 0}, {0, 299}, {200, 0}, {200, 299}, {0, 150}, {399, 150}}));
  // The corner stamp is clipped to the picture.
  EXPECT_NE(d.hasSiteFast(6, 0), 0U);
  EXPECT_EQ(d.hasSiteFast(7, 0), 0U);
}

TEST_F(DizorStore, ClearingEmptiesEverything) {
  d.addBounds();
  d.clearSites();
  EXPECT_EQ(d.numSites(), 0U);
  EXPECT_EQ(d.hasSiteFast(0, 0), 0U);
  EXPECT_EQ(d.renderWhiteDots().getPixel32(0, 0), 0U);
  d.addBounds();  // the pool's records come back
  EXPECT_EQ(d.numSites(), 4U);
}

TEST_F(DizorStore, ANewPhotoForgetsTheSavedFullList) {
  // Thinned to nothing, then a smaller photo: the density step must not bring back sites of
  // the old picture, some of which would lie outside the new one.
  d.boundsType = 0;
  for (int i = 0; i < 40; ++i) d.addSite(390 - i * 8, 290);
  d.capSitesSaveOriginal(0.01);
  ASSERT_EQ(d.numSites(), 0U);
  eatAtScaleOne(d, positionPicture(100, 80));
  d.capSitesSaveOriginal(1);
  EXPECT_EQ(d.numSites(), 0U);
}

TEST_F(DizorStore, OverlaysShowEverySiteAsOnePixel) {
  d.addSite(30, 40);
  d.addUIRedDots();
  EXPECT_EQ(d.bitmapData.getPixel32(30, 40), 0xFFFF0033U);
  EXPECT_EQ(d.bitmapData.getPixel32(31, 40), 0xFF000000U);
  d.addUIWhiteDots();
  EXPECT_EQ(d.bitmapData.getPixel32(30, 40), 0xFFFFFFFFU);
}

TEST_F(DizorStore, RemovingANeighbourFreesTheOverlapOfItsArea) {
  ASSERT_EQ(d.drawSite(50, 50), 1);
  ASSERT_EQ(d.drawSite(57, 50), 1);
  EXPECT_EQ(d.drawSite(53, 50), 0);  // inside both areas
  d.gumSites(57, 50, 1);
  EXPECT_EQ(d.drawSite(53, 50), 1);  // freed, although 3 px from the first site
}

TEST_F(DizorStore, ANeighboursStampNeverFreesASitesOwnPosition) {
  // The new site's square reaches the first site's pixel with one of its black corners.
  ASSERT_EQ(d.drawSite(100, 100), 1);
  ASSERT_EQ(d.drawSite(106, 105), 1);
  EXPECT_EQ(d.drawSite(100, 100), 0);
  EXPECT_EQ(d.numSites(), 2U);
}

TEST_F(DizorStore, RemovingANeighbourNeverFreesASitesOwnPosition) {
  // A tap removes the diagonal neighbour; its cleared square covers the first site's pixel.
  ASSERT_EQ(d.drawSite(50, 50), 1);
  ASSERT_EQ(d.drawSite(55, 55), 1);
  d.toggleSite(55, 55);
  ASSERT_EQ(positions(d), (std::vector<std::pair<int, int>>{{50, 50}}));
  EXPECT_EQ(d.drawSite(50, 50), 0);  // no second site lands on the first
  EXPECT_EQ(d.drawSite(51, 50), 1);  // but the freed overlap stays usable
  EXPECT_EQ(d.numSites(), 2U);
}

}  // namespace
}  // namespace vexelon
