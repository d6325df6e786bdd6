/*
 * Pins down the exact output of the sweep: which triangles it emits, in what order, with which
 * corner first, and with what colours and draw commands. A test has an engine eat a picture at
 * scale one, adds sites, calls triangulize() and reads the result through the static
 * Dizor::getTriangles() or the engine's own accessors. Small sets are compared corner by corner
 * and large ones by count and digest. Because getTriangles() is not tied to an engine, a test
 * reads it straight after its own run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Dizor.h"
#include "support/EngineFixture.h"
#include "support/TriangleDigest.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;
using testing::positionPicture;
using testing::triangleDigest;

using Pos = std::pair<int, int>;
using Corners = std::array<Pos, 3>;

// Reduces a site to its coordinates, so that comparisons go by position and not by the address of
// a record.
Pos pos(const Site* s) {
  return {s->x, s->y};
}

// Keeps both the list order and the sa, sb, sc order, so a rotated triangle counts as a
// difference. The result is a copy and stays valid when the next run reuses the triangle records.
std::vector<Corners> triangles() {
  std::vector<Corners> out;
  for (const Triangle* t : Dizor::getTriangles())
    out.push_back({pos(t->sa), pos(t->sb), pos(t->sc)});
  return out;
}

// Passes repeated positions on unfiltered, which the test of doubled sites relies on.
void addSites(Dizor& d, const std::vector<Pos>& sites) {
  for (const auto& [x, y] : sites) d.addSite(x, y);
}

// Distinct positions drawn uniformly from a w × h picture.
std::vector<Pos> randomSites(uint32_t seed, int count, int w, int h) {
  // The standard fixes the sequence of mt19937 for a seed, and plain remainders avoid the
  // library-dependent distributions. The digests below hold only for these exact sites, so
  // changing the draws, even taking y before x, invalidates them.
  std::mt19937 rng(seed);
  std::set<Pos> seen;
  std::vector<Pos> out;
  // Ends only if the picture has at least count positions: 300000 sites fit the 1024 × 768 =
  // 786432 of the dense case.
  while (static_cast<int>(out.size()) < count) {
    const int x = static_cast<int>(rng() % static_cast<uint32_t>(w));
    const Pos p{x, static_cast<int>(rng() % static_cast<uint32_t>(h))};
    // The set only rejects repeats; the sites stay in drawn order, so the engine gets them
    // unsorted.
    if (seen.insert(p).second) out.push_back(p);
  }
  return out;
}

struct SweepCase {
  const char* name;
  int w, h;
  std::vector<Pos> sites;
  std::vector<Corners> expected;  // in emission order
};

TEST(Sweep, EmitsTheTrianglesOfSmallSetsInSweepOrder) {
  // Collinear sites enclose no area, hence the empty lists for the two lines. The four corners lie
  // on one circle, so either diagonal would be a valid split; the expected list fixes the one from
  // (0,0) to (399,299).
  const SweepCase cases[] = {
      {"one triangle", 40, 30, {{10, 10}, {30, 10}, {20, 25}}, {{{{20, 25}, {30, 10}, {10, 10}}}}},
      {"horizontal line", 40, 30, {{10, 10}, {20, 10}, {30, 10}}, {}},
      {"vertical line", 40, 30, {{10, 5}, {10, 15}, {10, 25}}, {}},
      {"four corners",
       400,
       300,
       {{0, 0}, {399, 299}, {399, 0}, {0, 299}},
       {{{{0, 0}, {399, 299}, {399, 0}}}, {{{0, 299}, {399, 299}, {0, 0}}}}},
      {"four corners and the centre",
       400,
       300,
       {{0, 0}, {399, 299}, {399, 0}, {0, 299}, {200, 150}},
       {{{{0, 0}, {200, 150}, {399, 0}}},
        {{{0, 299}, {200, 150}, {0, 0}}},
        {{{200, 150}, {399, 299}, {399, 0}}},
        {{{0, 299}, {399, 299}, {200, 150}}}}},
      {"eight border sites",
       400,
       300,
       {{0, 0}, {399, 299}, {399, 0}, {0, 299}, {200, 0}, {200, 299}, {0, 150}, {399, 150}},
       {{{{200, 0}, {399, 150}, {399, 0}}},
        {{{0, 150}, {200, 0}, {0, 0}}},
        {{{0, 150}, {200, 299}, {200, 0}}},
        {{{200, 299}, {399, 150}, {200, 0}}},
        {{{0, 299}, {200, 299}, {0, 150}}},
        {{{200, 299}, {399, 299}, {399, 150}}}}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Dizor d;
    eatAtScaleOne(d, positionPicture(c.w, c.h));
    addSites(d, c.sites);
    d.triangulize();
    EXPECT_EQ(triangles(), c.expected);
    // Running again over the same sites must not depend on what the last run left behind.
    d.triangulize();
    EXPECT_EQ(triangles(), c.expected);
  }
}

TEST(Sweep, BorderSitesOfTheStoreGiveTheListedTriangles) {
  Dizor d;
  eatAtScaleOne(d, positionPicture(400, 300));
  // The store's own border sites must give the same six triangles as the eight border sites listed
  // above: the corners, and the side middles at 400 / 2 = 200 and 300 / 2 = 150.
  d.boundsType = 2;
  d.addBounds();
  d.triangulize();
  const std::vector<Corners> expected = {
      {{{200, 0}, {399, 150}, {399, 0}}}, {{{0, 150}, {200, 0}, {0, 0}}},
      {{{0, 150}, {200, 299}, {200, 0}}}, {{{200, 299}, {399, 150}, {200, 0}}},
      {{{0, 299}, {200, 299}, {0, 150}}}, {{{200, 299}, {399, 299}, {399, 150}}}};
  EXPECT_EQ(triangles(), expected);
}

TEST(Sweep, ColoursComeFromTheColourBufferAtTruncatedCentroidAndMidpoints) {
  Dizor d;
  eatAtScaleOne(d, positionPicture(40, 30));
  // Row by row, with 40 the width given to positionPicture() above; the two must change together.
  const auto pixel = [&](int x, int y) { return d.colorBuff()[static_cast<size_t>(y) * 40 + x]; };
  // The fixture must tell neighbouring pixels apart, or a wrong rounding would go unseen.
  ASSERT_NE(pixel(20, 15), pixel(20, 16));
  ASSERT_NE(pixel(20, 15), pixel(21, 15));
  ASSERT_NE(pixel(25, 17), pixel(25, 18));
  ASSERT_NE(pixel(15, 17), pixel(15, 18));
  addSites(d, {{10, 10}, {30, 10}, {20, 25}});
  d.triangulize();
  ASSERT_EQ(Dizor::getTriangles().size(), 1U);
  // The first corner is (20,25), as in the one-triangle case, and that decides which side AB, BC
  // and CA each name. Were the corners rotated, the expected side colours would move with them.
  const Triangle* t = Dizor::getTriangles()[0];
  EXPECT_EQ(t->colorMid, pixel(20, 15));  // centroid (20, 15) exactly
  EXPECT_EQ(t->colorAB, pixel(25, 17));   // (20,25)-(30,10): midpoint (25, 17.5)
  EXPECT_EQ(t->colorBC, pixel(20, 10));   // (30,10)-(10,10)
  EXPECT_EQ(t->colorCA, pixel(15, 17));   // (10,10)-(20,25): midpoint (15, 17.5)
  EXPECT_EQ(t->solidFill.color, t->colorMid);
  EXPECT_EQ(t->solidFill.alpha, 1.0);

  // Centroid (41/3, 27/3) = (13.67, 9) takes the pixel at (13, 9), not the rounded (14, 9).
  d.clearSites();
  addSites(d, {{0, 0}, {21, 0}, {20, 27}});
  ASSERT_NE(pixel(13, 9), pixel(14, 9));
  d.triangulize();
  ASSERT_EQ(Dizor::getTriangles().size(), 1U);
  EXPECT_EQ(Dizor::getTriangles()[0]->colorMid, pixel(13, 9));
}

TEST(Sweep, DrawCommandsFollowTheTrianglesTwoEach) {
  Dizor d;
  eatAtScaleOne(d, positionPicture(200, 150));
  addSites(d, randomSites(7, 60, 200, 150));
  d.triangulize();
  const auto& tris = Dizor::getTriangles();
  const GraphicsData& g = d.gdata();
  // Makes sure that the loop below has enough triangles to check.
  ASSERT_GT(tris.size(), 50U);
  ASSERT_EQ(g.size(), 2 * tris.size());
  for (size_t i = 0; i < tris.size(); ++i) {
    const Triangle* t = tris[i];
    // get_if gives null when the entry is of the other kind, so this also checks that fill and
    // path alternate, the fill first.
    const auto* fill = std::get_if<const GraphicsSolidFill*>(&g[2 * i]);
    const auto* path = std::get_if<const GraphicsTrianglePath*>(&g[2 * i + 1]);
    ASSERT_NE(fill, nullptr) << i;
    ASSERT_NE(path, nullptr) << i;
    // Addresses are compared, not contents: the commands point into the triangle record, which
    // must therefore outlive their use.
    EXPECT_EQ(*fill, &t->solidFill);
    EXPECT_EQ(*path, &t->tpath);
    EXPECT_EQ(t->solidFill.color, t->colorMid);
    const std::array<double, 6> expected = {
        static_cast<double>(t->sa->x), static_cast<double>(t->sa->y),
        static_cast<double>(t->sb->x), static_cast<double>(t->sb->y),
        static_cast<double>(t->sc->x), static_cast<double>(t->sc->y)};
    EXPECT_EQ(t->tpath.data, expected);
  }
}

TEST(Sweep, LeavesTheSitesInSiteOrder) {
  Dizor d;
  eatAtScaleOne(d, positionPicture(300, 200));
  addSites(d, randomSites(11, 500, 300, 200));
  d.triangulize();
  const auto& sites = d.sites();
  ASSERT_EQ(sites.size(), 500U);
  // Neighbours must be strictly ordered both ways round. That holds because randomSites() gives
  // distinct positions; a site compared with itself gives 0.
  for (size_t i = 1; i < sites.size(); ++i) {
    ASSERT_EQ(Dizor::sitesSortFunc(sites[i - 1], sites[i]), -1) << i;
    ASSERT_EQ(Dizor::sitesSortFunc(sites[i], sites[i - 1]), 1) << i;
  }
  EXPECT_EQ(Dizor::sitesSortFunc(sites[0], sites[0]), 0);
}

TEST(Sweep, FewerThanThreeSitesEmptyBothLists) {
  Dizor d;
  eatAtScaleOne(d, positionPicture(300, 200));
  // Fills both lists first, since finding them empty later would otherwise prove nothing.
  addSites(d, randomSites(3, 400, 300, 200));
  d.triangulize();
  ASSERT_FALSE(Dizor::getTriangles().empty());
  ASSERT_FALSE(d.gdata().empty());
  d.clearSites();
  addSites(d, {{5, 5}, {100, 150}});
  d.triangulize();
  EXPECT_TRUE(Dizor::getTriangles().empty());
  EXPECT_TRUE(d.gdata().empty());
  d.clearSites();
  d.triangulize();
  EXPECT_TRUE(Dizor::getTriangles().empty());
}

TEST(Sweep, PassesOverASecondSiteAtOnePosition) {
  Dizor d;
  eatAtScaleOne(d, positionPicture(40, 30));
  addSites(d, {{30, 10}, {10, 10}, {30, 10}, {20, 25}, {10, 10}});
  d.triangulize();
  const std::vector<Corners> expected = {{{{20, 25}, {30, 10}, {10, 10}}}};
  EXPECT_EQ(triangles(), expected);
  d.clearSites();
  // Three sites but a single position, so a check on the number of sites alone would not catch
  // this case.
  addSites(d, {{7, 7}, {7, 7}, {7, 7}});
  d.triangulize();
  EXPECT_TRUE(Dizor::getTriangles().empty());
}

TEST(Sweep, ReusesItsRecordsAcrossRuns) {
  Dizor d;
  eatAtScaleOne(d, positionPicture(300, 200));
  addSites(d, randomSites(5, 300, 300, 200));
  d.triangulize();
  const std::vector<Corners> first = triangles();
  // Compared as a set of addresses, since a reused record may serve a different triangle in the
  // next run.
  const std::set<const Triangle*> records(Dizor::getTriangles().begin(),
                                          Dizor::getTriangles().end());
  d.triangulize();
  EXPECT_EQ(triangles(), first);
  const std::set<const Triangle*> again(Dizor::getTriangles().begin(), Dizor::getTriangles().end());
  EXPECT_EQ(again, records);  // the same records, none made anew
}

// Large sets, where event order and the search of the beach line decide which triangles come
// out; the digests were taken from the sweep that searched from the left end and kept its
// events in one bucket per few rows.
TEST(Sweep, LargeSetsKeepTheirTrianglesInOrder) {
  struct Large {
    const char* name;
    int w, h;
    std::vector<Pos> sites;
    // Kept beside the digest so that a failure tells a changed number of triangles from a changed
    // order, corner or colour.
    size_t triangles;
    uint64_t digest;
  };
  // 48 rows of 64 sites make 47 × 63 = 2961 squares, and two triangles in each give the 5922
  // expected below. Every square has its four corners on one circle, so the digest also fixes the
  // choice of diagonals.
  std::vector<Pos> lattice;
  for (int y = 0; y < 768; y += 16) {
    for (int x = 0; x < 1024; x += 16) lattice.emplace_back(x, y);
  }
  const Large cases[] = {
      {"6000 random", 1024, 768, randomSites(1, 6000, 1024, 768), 11962, 0xbeb9bdc70908c49cULL},
      {"50000 random", 1024, 768, randomSites(2, 50000, 1024, 768), 99758, 0x6807b31a5bb51376ULL},
      {"300000 random in a dense picture", 1024, 768, randomSites(3, 300000, 1024, 768), 598603,
       0xf71dbf8db69f75efULL},
      {"200000 random in a large picture", 2048, 1536, randomSites(4, 200000, 2048, 1536), 399543,
       0x0b9c81a4bad364f7ULL},
      {"16-pixel lattice", 1024, 768, lattice, 5922, 0x8ee943b31b4cbb0cULL},
  };
  for (const Large& c : cases) {
    SCOPED_TRACE(c.name);
    Dizor d;
    // The digest takes in the colours as well, so it depends on what positionPicture() paints and
    // not only on the sites.
    eatAtScaleOne(d, positionPicture(c.w, c.h));
    addSites(d, c.sites);
    d.triangulize();
    EXPECT_EQ(d.triangles().size(), c.triangles);
    EXPECT_EQ(triangleDigest(d.triangles()), c.digest);
  }
}

}  // namespace
}  // namespace vexelon
