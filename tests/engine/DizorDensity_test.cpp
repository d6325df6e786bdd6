// Thinning, the cap after a generator, and the density steps that thin and restore one saved
// list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "support/EngineFixture.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;
using testing::positionPicture;

using Positions = std::vector<std::pair<int, int>>;

Positions positions(const std::vector<Site*>& sites) {
  Positions out;
  for (const Site* s : sites) out.emplace_back(s->x, s->y);
  return out;
}

std::vector<uint32_t> copyOf(const BitmapData& b) {
  return {b.pixels().begin(), b.pixels().end()};
}

// Each listed site stamped and drawn; `absent` positions free and undrawn.
void expectDrawn(const Dizor& d, const Positions& present, const Positions& absent) {
  for (const auto& [x, y] : present) {
    SCOPED_TRACE(::testing::Message() << "site " << x << "," << y);
    EXPECT_NE(d.hasSiteFast(x, y), 0U);
    EXPECT_EQ(d.renderWhiteDots().getPixel32(x, y), 0xFFFFFFFFU);
    EXPECT_EQ(d.uiWhiteDots().getPixel32(x, y), 0xFFFFFFFFU);
    EXPECT_EQ(d.uiRedDots().getPixel32(x, y), 0xFFFF0033U);
  }
  for (const auto& [x, y] : absent) {
    SCOPED_TRACE(::testing::Message() << "dropped " << x << "," << y);
    EXPECT_EQ(d.hasSiteFast(x, y), 0U);
    EXPECT_EQ(d.renderWhiteDots().getPixel32(x, y), 0U);
    EXPECT_EQ(d.uiWhiteDots().getPixel32(x, y), 0U);
    EXPECT_EQ(d.uiRedDots().getPixel32(x, y), 0U);
  }
}

class DizorThinning : public ::testing::Test {
 protected:
  void SetUp() override {
    eatAtScaleOne(d, positionPicture(400, 300));
    d.boundsType = 0;
  }
  // n sites at distinct positions `spacing` apart, placed in index order without the test.
  std::vector<Site*> fill(int n, int spacing) {
    const int perRow = 390 / spacing;
    for (int i = 0; i < n; ++i) d.addSite(5 + spacing * (i % perRow), 5 + spacing * (i / perRow));
    return d.sites();
  }
  Dizor d;
};

TEST_F(DizorThinning, KeepsAnEvenSampleOfTheSavedListInReverse) {
  const std::vector<Site*> saved = fill(100, 20);
  const Positions savedAt = positions(saved);
  d.capSites(10);
  std::vector<Site*> expected;
  for (int i = 90; i >= 20; i -= 10) expected.push_back(saved[i]);
  EXPECT_EQ(d.sites(), expected);
  EXPECT_EQ(d.originalSites(), saved);
  EXPECT_EQ(positions(d.originalSites()), savedAt);  // dropped records keep their values
  EXPECT_EQ(d.mustSaveSitesBeforeChangingDensity(), 1);
  Positions dropped;
  for (int i = 0; i < 100; ++i) {
    if (i % 10 != 0 || i < 20) dropped.push_back(savedAt[i]);
  }
  expectDrawn(d, positions(expected), dropped);
}

TEST_F(DizorThinning, KeepsAboutTheLimitAndNeverTheFirstEntry) {
  struct Case {
    int n;
    uint32_t limit;
    size_t kept;
  };
  for (const Case& c : {Case{10000, 6000, 5999}, Case{6000, 6000, 5998}, Case{100, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.n << " to " << c.limit);
    d.clearSites();
    const std::vector<Site*> saved = fill(c.n, 2);
    d.capSites(c.limit);
    ASSERT_EQ(d.numSites(), c.kept);
    EXPECT_EQ(d.mustSaveSitesBeforeChangingDensity(), 1);
    // Strictly decreasing indices into the saved list, so every kept site is distinct.
    size_t previous = saved.size();
    for (const Site* s : d.sites()) {
      const size_t i =
          static_cast<size_t>(std::find(saved.begin(), saved.end(), s) - saved.begin());
      ASSERT_LT(i, previous);
      previous = i;
    }
    // A step of at least 1 never reaches the first entry.
    EXPECT_GE(previous, 1U);
  }
}

TEST_F(DizorThinning, AKeptSitesOwnPixelStaysOccupiedUnderANeighboursStamp) {
  // Entries 90 and 80 are kept, 80 stamped after 90 and diagonally close enough that its
  // square's black corner covers 90's pixel; so does the border site (0, 0), put back after the
  // sample, for entry 70.
  d.boundsType = 1;
  for (int i = 0; i < 100; ++i) {
    if (i == 90) {
      d.addSite(200, 200);
    } else if (i == 80) {
      d.addSite(206, 205);
    } else if (i == 70) {
      d.addSite(6, 5);
    } else {
      d.addSite(5 + 3 * (i % 60), 5 + 3 * (i / 60));
    }
  }
  d.capSites(10);
  ASSERT_EQ(d.sites().back()->x, 0);  // the border came back
  for (const auto& [x, y] : Positions{{200, 200}, {6, 5}}) {
    EXPECT_NE(d.hasSiteFast(x, y), 0U) << x << "," << y;
    EXPECT_EQ(d.drawSite(x, y), 0) << x << "," << y;
  }
}

TEST_F(DizorThinning, BelowTheLimitNothingChanges) {
  d.boundsType = 1;
  const std::vector<Site*> before = fill(5999, 2);
  const std::vector<uint32_t> map = copyOf(d.proxyMap());
  d.capSites(6000);
  EXPECT_EQ(d.sites(), before);
  EXPECT_EQ(d.originalSites(), before);
  EXPECT_EQ(copyOf(d.proxyMap()), map);
  EXPECT_EQ(d.mustSaveSitesBeforeChangingDensity(), 0);
}

TEST_F(DizorThinning, CappingPutsBackTheBorderSitesThatThinningDropped) {
  d.boundsType = 1;
  d.addBounds();
  fill(1000, 10);
  d.capSites(100);
  const Positions kept = positions(d.sites());
  for (const auto& corner : Positions{{0, 0}, {399, 299}, {399, 0}, {0, 299}}) {
    EXPECT_EQ(std::count(kept.begin(), kept.end(), corner), 1)
        << corner.first << "," << corner.second;
  }
  // A step of about 10 samples none of the first entries: the border comes back after the
  // sample, in its own order.
  const Positions tail(kept.end() - 4, kept.end());
  EXPECT_EQ(tail, (Positions{{0, 0}, {399, 299}, {399, 0}, {0, 299}}));
  EXPECT_EQ(d.mustSaveSitesBeforeChangingDensity(), 1);
}

TEST_F(DizorThinning, RecordsDroppedByThinningAreNotReusedWhileSaved) {
  const std::vector<Site*> saved = fill(100, 20);
  const Positions savedAt = positions(saved);
  d.capSites(10);
  // New placements take pooled records; none may be a saved one.
  const std::set<const Site*> savedSet(saved.begin(), saved.end());
  for (int y = 150; y < 290; y += 10) {
    for (int x = 10; x < 390; x += 10) ASSERT_EQ(d.drawSite(x, y), 1);
  }
  for (const Site* s : d.sites()) {
    if (s->y >= 150) {
      EXPECT_EQ(savedSet.count(s), 0U);
    }
  }
  EXPECT_EQ(positions(d.originalSites()), savedAt);
}

TEST_F(DizorThinning, RepeatedRunsReuseTheDroppedRecords) {
  // Without reclaiming, every run's dropped records would be lost and fresh ones made.
  std::set<const Site*> everSeen;
  for (int run = 0; run < 20; ++run) {
    d.clearSites();
    for (int i = 0; i < 500; ++i) d.addSite(5 + 2 * (i % 190) + run % 2, 5 + 2 * (i / 190));
    d.capSites(50);
    for (const Site* s : d.sites()) everSeen.insert(s);
    for (const Site* s : d.originalSites()) everSeen.insert(s);
  }
  EXPECT_LE(everSeen.size(), 1100U);
}

TEST_F(DizorThinning, AGummedSavedRecordIsHandedOutOnlyOnce) {
  fill(100, 20);
  d.capSites(10);
  const Site* s = d.sites()[0];
  d.gumSites(s->x, s->y, 1);    // to the pool, still in the saved list
  d.capSitesSaveOriginal(0.5);  // replaces the saved list: the record is spare already
  d.capSitesSaveOriginal(1);
  for (int y = 150; y < 290; y += 10) {
    for (int x = 10; x < 390; x += 10) ASSERT_EQ(d.drawSite(x, y), 1);
  }
  const std::set<const Site*> unique(d.sites().begin(), d.sites().end());
  EXPECT_EQ(unique.size(), d.sites().size());
}

// A saved list of hand-placed sites: the border and a 10-pixel grid, spaced so that no stamp
// covers another site's pixel.
class DizorDensity : public ::testing::Test {
 protected:
  static std::unique_ptr<Dizor> makeEngine() {
    auto d = std::make_unique<Dizor>();
    eatAtScaleOne(*d, positionPicture(400, 300));
    d->addBounds();
    for (int y = 10; y < 300; y += 10) {
      for (int x = 10; x < 400; x += 10) d->drawSite(x, y);
    }
    d->capSites(6000);
    return d;
  }
  void SetUp() override {
    d = makeEngine();
    full = d->sites();
    fullAt = positions(full);
    map = copyOf(d->proxyMap());
    whiteDots = copyOf(d->renderWhiteDots());
    redDots = copyOf(d->uiRedDots());
  }
  std::unique_ptr<Dizor> d;
  std::vector<Site*> full;
  Positions fullAt;
  std::vector<uint32_t> map, whiteDots, redDots;
};

TEST_F(DizorDensity, HalfThenFullRestoresEverySavedSiteStampedAndDrawn) {
  ASSERT_EQ(d->mustSaveSitesBeforeChangingDensity(), 0);
  d->capSitesSaveOriginal(0.5);
  EXPECT_LT(d->numSites(), full.size() / 2 + 4);
  EXPECT_EQ(d->mustSaveSitesBeforeChangingDensity(), 0);
  d->capSitesSaveOriginal(1);
  EXPECT_EQ(d->sites(), full);
  EXPECT_EQ(positions(d->sites()), fullAt);
  expectDrawn(*d, fullAt, {});
  EXPECT_EQ(copyOf(d->proxyMap()), map);
  EXPECT_EQ(copyOf(d->renderWhiteDots()), whiteDots);
  EXPECT_EQ(copyOf(d->uiRedDots()), redDots);
  EXPECT_EQ(d->mustSaveSitesBeforeChangingDensity(), 0);
}

TEST_F(DizorDensity, RestoreKeepsEveryOwnPixelOccupied) {
  Dizor e;
  eatAtScaleOne(e, positionPicture(400, 300));
  e.boundsType = 0;
  e.addSite(100, 100);
  e.addSite(106, 105);  // its stamp's corner covers (100, 100)
  e.capSites(6000);
  e.capSitesSaveOriginal(0.5);
  e.capSitesSaveOriginal(1);
  EXPECT_EQ(positions(e.sites()), (Positions{{100, 100}, {106, 105}}));
  EXPECT_NE(e.hasSiteFast(100, 100), 0U);
  EXPECT_EQ(e.drawSite(100, 100), 0);
}

TEST_F(DizorDensity, AStepAfterAnEditSavesTheEditedList) {
  d->capSitesSaveOriginal(0.5);
  ASSERT_EQ(d->drawSite(5, 155), 1);  // a pen point between saved sites
  const Positions edited = positions(d->sites());
  EXPECT_EQ(d->mustSaveSitesBeforeChangingDensity(), 1);
  d->capSitesSaveOriginal(0.9);
  EXPECT_EQ(positions(d->originalSites()), edited);
  d->capSitesSaveOriginal(1);
  EXPECT_EQ(positions(d->sites()), edited);
  EXPECT_LT(d->numSites(), full.size());
}

TEST_F(DizorDensity, EveryStepDownThinsTheSameSavedList) {
  // The shell steps by repeated subtraction, so the ninth step is a little above 0.1.
  double density = 1;
  for (int step = 1; step <= 9; ++step) {
    density -= 0.1;
    SCOPED_TRACE(::testing::Message() << "step " << step << ", density " << density);
    d->capSitesSaveOriginal(density);
    EXPECT_EQ(d->originalSites(), full);
    // The same step taken first on a fresh copy of the saved list.
    auto fresh = makeEngine();
    fresh->capSitesSaveOriginal(density);
    EXPECT_EQ(positions(d->sites()), positions(fresh->sites()));
  }
  EXPECT_EQ(density, 0.10000000000000014);
  EXPECT_GE(d->numSites(), full.size() / 10 - 2);
  d->capSitesSaveOriginal(1);
  EXPECT_EQ(positions(d->sites()), fullAt);
}

TEST_F(DizorDensity, ADensityThatTruncatesToNothingLeavesTheBorder) {
  d->capSitesSaveOriginal(0.0001);
  EXPECT_EQ(positions(d->sites()), (Positions{{0, 0}, {399, 299}, {399, 0}, {0, 299}}));
  d->capSitesSaveOriginal(1);
  EXPECT_EQ(positions(d->sites()), fullAt);
}

TEST_F(DizorDensity, DensitiesOutsideTheRangeEmptyOrRestore) {
  d->capSitesSaveOriginal(-3);  // as low as it goes: the border only
  EXPECT_EQ(d->numSites(), 4U);
  for (const double density : {2.0, std::nan("")}) {
    d->capSitesSaveOriginal(0.5);
    d->capSitesSaveOriginal(density);
    EXPECT_EQ(positions(d->sites()), fullAt) << density;
  }
}

}  // namespace
}  // namespace vexelon
