/*
 * Checks the store checks themselves: a sound store must yield no complaint, and a damaged one
 * must yield a complaint that names the damage. The fixture edits a small Dizor until its stamps
 * overlap, and each test starts from that state. Damage goes into cloned layers and a copied site
 * list, handed over through a StoreState, so the store stays whole. The last test instead erases a
 * site for real, after triangulating, to make the triangle list stale.
 */
#include "support/StoreInvariants.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace vexelon::testing {
namespace {

bool mentions(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Puts the whole report in the failure message, one violation per line.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A store edited every way the editor edits it: neighbours whose stamps overlap, erased so that
// a pen point lands inside another site's area and is erased again, a tap placed and one taken
// away, the border.
class StoreInvariants : public ::testing::Test {
 protected:
  void SetUp() override {
    eatAtScaleOne(d, positionPicture(120, 90));
    d.addBounds();
    ASSERT_EQ(d.drawSite(40, 40), 1);
    ASSERT_EQ(d.drawSite(47, 40), 1);
    ASSERT_EQ(d.drawSite(54, 41), 1);
    d.gumSites(47, 40, 4);  // its square frees part of both neighbours' areas
    ASSERT_EQ(d.drawSite(43, 40), 1);
    d.gumSites(43, 40, 4);  // its square covers (40, 40)
    d.toggleSite(80, 60);
    d.toggleSite(30, 70);
    d.toggleSite(31, 70);
    // Three of the seven are placed here and still stand: (40, 40), (54, 41) and (80, 60). The
    // other four come from addBounds.
    ASSERT_EQ(d.numSites(), 7U);
  }
  Dizor d;
};

TEST_F(StoreInvariants, ASoundStoreHasNone) {
  EXPECT_TRUE(storeInvariantViolations(d, 7).empty()) << joined(storeInvariantViolations(d, 7));
  // The erased neighbour freed its square, but not the listed site's own pixel in it.
  EXPECT_NE(d.hasSiteFast(40, 40), 0U);
  // One pixel from a listed site, yet free: the checks allow a gap inside a site's reach, and
  // demand only that its own pixel is occupied.
  EXPECT_EQ(d.hasSiteFast(41, 40), 0U);
}

TEST_F(StoreInvariants, EachKindOfDamageIsNamed) {
  BitmapData proxy = d.proxyMap().clone();
  BitmapData white = d.renderWhiteDots().clone();
  BitmapData uiWhite = d.uiWhiteDots().clone();
  BitmapData red = d.uiRedDots().clone();
  std::vector<Site*> sites(d.sites().begin(), d.sites().end());
  // Lives outside the cases because the site list keeps a pointer to it until the check has run.
  Site stray;
  const struct {
    const char* damage;
    std::function<void()> apply;
    size_t maxSites;
    const char* named;
  } cases[] = {
      {"a site's own proxy pixel freed", [&] { proxy.setPixel32(40, 40, 0xFF000000); }, 7,
       "proxy map pixel is free"},
      {"an occupied pixel beyond every site's reach",
       [&] { proxy.setPixel32(100, 20, 0xFFFFFFFF); }, 7, "no site within reach"},
      {"the erased site's area left occupied", [&] { proxy.setPixel32(47, 45, 0xFFFFFFFF); }, 7,
       "no site within reach"},
      {"a render dot missing", [&] { white.setPixel32(54, 41, 0); }, 7, "render white dot"},
      {"an overlay dot of the wrong colour", [&] { uiWhite.setPixel32(80, 60, 0xFFFF0033); }, 7,
       "white overlay dot"},
      {"a red dot where no site is", [&] { red.setPixel32(47, 40, 0xFFFF0033); }, 7,
       "where no site is"},
      {"a second site at a listed position",
       [&] {
         // A copy is a different record at the same position, so this trips the position check and
         // not the one for repeated records. The limit is 8 to admit the extra entry.
         stray = *sites[4];
         sites.push_back(&stray);
       },
       8, "stands on site"},
      {"one record listed twice", [&] { sites.push_back(sites[2]); }, 8, "listed twice"},
      {"a colour the picture does not have",
       [&] {
         stray = *sites[4];
         stray.color ^= 1;
         sites[4] = &stray;
       },
       7, "has colour"},
      {"a site past the edge",
       [&] {
         stray = *sites[4];
         // The picture is 120 wide, so the last valid x is 119.
         stray.x = 120;
         sites[4] = &stray;
       },
       7, "outside"},
      {"more sites than allowed", [] {}, 6, "more than 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    proxy = d.proxyMap().clone();
    white = d.renderWhiteDots().clone();
    uiWhite = d.uiWhiteDots().clone();
    red = d.uiRedDots().clone();
    // The cases hold references to these locals, so resetting them here keeps one case's damage
    // out of the next.
    sites.assign(d.sites().begin(), d.sites().end());
    c.apply();
    StoreState s = storeStateOf(d);
    // Taken after apply, since a push_back may move the vector's storage and leave an earlier span
    // dangling.
    s.sites = sites;
    s.proxyMap = &proxy;
    s.renderWhiteDots = &white;
    s.uiWhiteDots = &uiWhite;
    s.uiRedDots = &red;
    const std::vector<std::string> found = storeInvariantViolations(s, c.maxSites);
    EXPECT_TRUE(mentions(found, c.named)) << joined(found);
  }
}

TEST_F(StoreInvariants, ABufferOfTheWrongSizeIsReportedAlone) {
  const BitmapData small = std::move(BitmapData::create(60, 90, false, 0).value());
  StoreState s = storeStateOf(d);
  s.proxyMap = &small;
  const std::vector<std::string> found = storeInvariantViolations(s, 7);
  ASSERT_EQ(found.size(), 1U) << joined(found);
  EXPECT_NE(found[0].find("the proxy map is not a 120 x 90 opaque picture"), std::string::npos);
}

TEST_F(StoreInvariants, TrianglesOfSitesSinceRemovedAreStale) {
  d.triangulize();
  ASSERT_FALSE(Dizor::getTriangles().empty());
  EXPECT_TRUE(triangleListViolations(Dizor::getTriangles(), d.sites()).empty());
  d.gumSites(80, 60, 4);
  const std::vector<std::string> found = triangleListViolations(Dizor::getTriangles(), d.sites());
  EXPECT_TRUE(mentions(found, "not a listed site")) << joined(found);
}

}  // namespace
}  // namespace vexelon::testing
