// The site generators: how maps of the analyses become sites, the compositions' patterns, and
// every generator as the shell runs it on a real photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "camera/PhotoReader.h"
#include "engine/Dizor.h"
#include "generators/ThresholdGenerator.h"
#include "platform/base/Random.h"
#include "support/EngineFixture.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;
using testing::makePicture;

using Pos = std::pair<int, int>;

std::vector<Pos> positions(const Dizor& d) {
  std::vector<Pos> out;
  for (const Site* s : d.sites()) out.emplace_back(s->x, s->y);
  return out;
}

// The draws a seeded source makes, so that a test can count what a generator consumed.
std::vector<double> drawsAfterSeed(uint64_t seed, int n) {
  Random::seed(seed);
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(Random::next());
  return v;
}

void expectInsideAndUnique(const Dizor& d) {
  std::set<Pos> seen;
  for (const Site* s : d.sites()) {
    ASSERT_GE(s->x, 0);
    ASSERT_LT(s->x, d.w());
    ASSERT_GE(s->y, 0);
    ASSERT_LT(s->y, d.h());
    ASSERT_TRUE(seen.emplace(s->x, s->y).second) << "two sites at " << s->x << "," << s->y;
  }
}

// The sites from index `first` on came from mapping the edge buffer with `threshold`: each on a
// passing pixel of the scanned range at twice its coordinates, taken bottom-right to top-left,
// and every passing pixel got a site or lies in the area of one.
void expectMapsTheEdgeBuffer(const Dizor& d, uint32_t threshold, size_t first) {
  const int w = d.grayscale().width();
  const int h = d.grayscale().height();
  const std::vector<uint32_t>& buf = d.edgeBuf();
  ASSERT_EQ(buf.size(), static_cast<size_t>(w) * h);
  const auto passes = [&](int x, int y) {
    return (buf[static_cast<size_t>(y) * w + x] & 0xFF) > threshold;
  };
  const std::vector<Site*>& sites = d.sites();
  ASSERT_GT(sites.size(), first) << "the buffer should have candidates";

  Pos previous{INT_MAX, INT_MAX};  // (row, column) of the previous mapped site
  for (size_t i = first; i < sites.size(); ++i) {
    const Site* s = sites[i];
    SCOPED_TRACE(::testing::Message() << "site " << s->x << "," << s->y);
    ASSERT_EQ(s->x % 2, 0);
    ASSERT_EQ(s->y % 2, 0);
    const int gx = s->x / 2;
    const int gy = s->y / 2;
    ASSERT_GE(gx, 5);
    ASSERT_LE(gx, w - 5);
    ASSERT_GE(gy, 5);
    ASSERT_LE(gy, h - 2);
    ASSERT_TRUE(passes(gx, gy));
    ASSERT_LT(Pos(gy, gx), previous);
    previous = {gy, gx};
  }

  std::vector<uint8_t> at(static_cast<size_t>(d.w()) * d.h(), 0);
  for (const Site* s : sites) at[static_cast<size_t>(s->y) * d.w() + s->x] = 1;
  const auto nearSite = [&](int px, int py) {
    for (int y = std::max(0, py - 6); y <= std::min(d.h() - 1, py + 6); ++y) {
      for (int x = std::max(0, px - 6); x <= std::min(d.w() - 1, px + 6); ++x) {
        if (at[static_cast<size_t>(y) * d.w() + x] != 0 &&
            (x - px) * (x - px) + (y - py) * (y - py) <= 36) {
          return true;
        }
      }
    }
    return false;
  };
  bool firstCandidate = true;
  for (int y = h - 2; y >= 5; --y) {
    for (int x = w - 5; x >= 5; --x) {
      if (!passes(x, y)) continue;
      if (firstCandidate) {
        EXPECT_EQ(Pos(sites[first]->x, sites[first]->y), Pos(2 * x, 2 * y));
        firstCandidate = false;
      }
      ASSERT_TRUE(nearSite(2 * x, 2 * y)) << "candidate " << x << "," << y << " was dropped";
    }
  }
}

// Cells of 2^q grayscale pixels are at least 16 screen pixels apart, so every cell with a
// passing pixel gets exactly one site at its anchor.
void expectSquares(const Dizor& d, int q) {
  const int w = d.grayscale().width();
  const int h = d.grayscale().height();
  const std::vector<uint32_t>& buf = d.edgeBuf();
  std::set<Pos> anchors;
  Pos firstAnchor{-1, -1};
  for (int y = h - 2; y >= 5; --y) {
    for (int x = w - 5; x >= 5; --x) {
      if ((buf[static_cast<size_t>(y) * w + x] & 0xFF) <= 240) continue;
      const Pos a{2 * (1 + (((x - 1) >> q) << q)), 2 * (1 + (((y - 1) >> q) << q))};
      if (anchors.empty()) firstAnchor = a;
      anchors.insert(a);
    }
  }
  ASSERT_FALSE(anchors.empty());
  const std::vector<Pos> placed = positions(d);
  EXPECT_EQ(placed.size(), anchors.size());
  EXPECT_EQ(std::set<Pos>(placed.begin(), placed.end()), anchors);
  EXPECT_EQ(placed.front(), firstAnchor);
}

// Two flat halves (levels 70 and 200, which give Otsu's threshold 100) and flat patches at the
// levels on both sides of 100 / 16 and 300 / 16.
BitmapData sliceTestPicture() {
  BitmapData p = makePicture(400, 300, false, 0xC8C8C8);
  p.fillRect({0, 0, 200, 300}, 0x464646);
  const uint32_t levels[] = {5, 6, 7, 8, 17, 18, 19, 20};
  for (int i = 0; i < 8; ++i) {
    p.fillRect({220 + (i % 4) * 40, 40 + (i / 4) * 120, 24, 24}, levels[i] * 0x010101U);
  }
  return p;
}

TEST(DizorMapGenerators, LuminositySliceTruncatesTheFractionOfOtsusThreshold) {
  Dizor d;
  d.boundsType = 0;
  eatAtScaleOne(d, sliceTestPicture());
  ASSERT_EQ(d.otsuThreshold(), 100U);
  struct Case {
    double slice;
    uint32_t threshold;
  };
  Generator scratch;
  const auto map = [&](uint32_t threshold) {
    return ThresholdGenerator::apply(d.grayscale(), threshold, scratch);
  };
  for (const Case& c : {Case{1.0 / 16, 6}, Case{3.0 / 16, 18}}) {
    SCOPED_TRACE(::testing::Message() << "slice " << c.slice);
    d.clearSites();
    d.generatorThresholdScan(c.slice);
    // The picture tells the neighbouring thresholds apart.
    ASSERT_NE(map(c.threshold - 1), map(c.threshold));
    ASSERT_NE(map(c.threshold + 1), map(c.threshold));
    EXPECT_EQ(d.edgeBuf(), map(c.threshold));
    expectMapsTheEdgeBuffer(d, 240, 0);
  }
}

TEST(DizorMapGenerators, CannyWritesIntoTheExistingBufferAndMapsIt) {
  Dizor d;
  eatAtScaleOne(d, sliceTestPicture());
  d.addBounds();
  d.generatorCannyEdges();
  const uint32_t* storage = d.edgeBuf().data();
  expectMapsTheEdgeBuffer(d, 240, 4);
  d.clearSites();
  d.generatorCannyEdges();
  EXPECT_EQ(d.edgeBuf().data(), storage);
}

TEST(DizorMapGenerators, ABufferWithoutCandidatesPlacesNothing) {
  Dizor d;
  d.boundsType = 0;
  eatAtScaleOne(d, makePicture(200, 100, false, 0x808080));
  d.generatorCannyEdges();
  d.generatorFractalDiv();
  d.generatorThresholdScan(1);
  EXPECT_EQ(d.numSites(), 0U);
}

TEST(DizorMapGenerators, NonsenseSettingsAreHarmless) {
  Dizor d;
  d.boundsType = 0;
  eatAtScaleOne(d, sliceTestPicture());
  d.generatorCannyEdgesSquared(-5);  // cells of one pixel
  expectInsideAndUnique(d);
  d.clearSites();
  d.generatorCannyEdgesSquared(40);  // one cell: the whole picture
  EXPECT_EQ(positions(d), (std::vector<Pos>{{2, 2}}));
  for (const double slice : {std::nan(""), -1.0, 1e30}) {
    d.clearSites();
    d.generatorThresholdScan(slice);
    expectInsideAndUnique(d);
  }
}

// --- compositions ---

class DizorCompositions : public ::testing::Test {
 protected:
  void eatPlain(int w, int h) {
    d.boundsType = 0;
    eatAtScaleOne(d, makePicture(w, h, false, 0x336699));
  }
  Dizor d;
};

TEST_F(DizorCompositions, CirclesPlaceTheCentreThenRingsOfGrowingRadius) {
  eatPlain(1024, 768);
  constexpr uint64_t SEED = 11;
  const std::vector<double> u = drawsAfterSeed(SEED, 17);
  Random::seed(SEED);
  d.generatorCompositionCircles(16, 64);
  // One start angle per ring: exactly 16 rings.
  EXPECT_EQ(Random::next(), u[16]);

  const std::vector<Pos> placed = positions(d);
  ASSERT_GT(placed.size(), 1U);
  EXPECT_EQ(placed[0], Pos(512, 384));
  // The first ring point: radius 2 + dr, angle a0 + da, coordinates truncated.
  const double a = 2 * std::numbers::pi * u[0] + 2 * std::numbers::pi / 64;
  EXPECT_EQ(placed[1], Pos(static_cast<int>(512 + 41.875 * std::cos(a)),
                           static_cast<int>(384 + 41.875 * std::sin(a))));

  // R = 640, dr = 39.875: radii 41.875, 81.75, … 640; truncation moves a point by under √2.
  std::set<int> ringsHit;
  for (size_t i = 1; i < placed.size(); ++i) {
    const auto [x, y] = placed[i];
    ASSERT_GT(x, 0);
    ASSERT_LT(x, 1023);
    ASSERT_GT(y, 0);
    ASSERT_LT(y, 767);
    const double dist = std::hypot(x - 512.0, y - 384.0);
    const int k = static_cast<int>(std::lround((dist - 2) / 39.875));
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 16);
    ASSERT_LT(std::abs(dist - (2 + 39.875 * k)), 1.5) << x << "," << y;
    ringsHit.insert(k);
  }
  // The outermost ring only touches the corners, which lie on the border.
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(ringsHit.count(k), 1U) << "ring " << k;
  expectInsideAndUnique(d);
}

TEST_F(DizorCompositions, CirclesWithoutRingsOrSlicesPlaceOnlyTheCentre) {
  eatPlain(101, 51);
  d.generatorCompositionCircles(0, 64);
  d.generatorCompositionCircles(16, -3);
  EXPECT_EQ(positions(d), (std::vector<Pos>{{50, 25}}));
}

TEST_F(DizorCompositions, RandomDrawsTwiceAPointAndDropsOccupiedOnes) {
  eatPlain(64, 48);
  constexpr uint64_t SEED = 5;
  const std::vector<double> u = drawsAfterSeed(SEED, 2001);
  Random::seed(SEED);
  d.generatorCompositionRandom(1000);
  EXPECT_EQ(Random::next(), u[2000]);  // no retries
  EXPECT_LT(d.numSites(), 400U);       // the small picture fills up long before
  EXPECT_EQ(positions(d).front(), Pos(static_cast<int>(64 * u[0]), static_cast<int>(48 * u[1])));
  expectInsideAndUnique(d);
  const std::vector<Pos> first = positions(d);
  d.clearSites();
  Random::seed(SEED);
  d.generatorCompositionRandom(1000);
  EXPECT_EQ(positions(d), first);
}

TEST_F(DizorCompositions, RandomPlacesAtMostTheAskedNumber) {
  eatPlain(1024, 768);
  Random::seed(3);
  d.generatorCompositionRandom(500);
  EXPECT_LE(d.numSites(), 500U);
  EXPECT_GT(d.numSites(), 450U);
  expectInsideAndUnique(d);
}

// The distinct coordinates across the lines (x for vertical lines, y for horizontal ones),
// leaving out the closing column or row on the far edge.
std::vector<int> lineCoordinates(const Dizor& d, bool vertical) {
  std::set<int> c;
  for (const Site* s : d.sites()) {
    const int v = vertical ? s->x : s->y;
    if (v != (vertical ? d.w() : d.h()) - 1) c.insert(v);
  }
  return {c.begin(), c.end()};
}

std::set<int> gaps(const std::vector<int>& c) {
  std::set<int> g;
  for (size_t i = 1; i < c.size(); ++i) g.insert(c[i] - c[i - 1]);
  return g;
}

struct LinesCase {
  bool vertical;
  int w, h;
  int divX, divY;
  int minGap, maxGap;
};

TEST_F(DizorCompositions, LinesAreSpacedByFourPlusAWholeRandomPartOfTheLineSpacing) {
  const LinesCase cases[] = {
      // 600 / 100000 − 4 is under 4: lines 4 to 7 apart.
      {true, 200, 600, 100000, 100000, 4, 7},
      {false, 600, 200, 100000, 100000, 4, 7},
      // The shell's values: 1024 / 24 − 4 = 38.67 between lines, whichever the orientation.
      {true, 1024, 768, 24, 72, 4, 42},
      {false, 1024, 768, 24, 72, 4, 42},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.w << "x"
                                      << c.h << " div " << c.divX);
    Dizor e;
    e.boundsType = 0;
    eatAtScaleOne(e, makePicture(c.w, c.h, false, 0x336699));
    Random::seed(17);
    if (c.vertical) {
      e.generatorCompositionLinesV(c.divX, c.divY, 0, 0);
    } else {
      e.generatorCompositionLinesH(c.divX, c.divY, 0, 0);
    }
    expectInsideAndUnique(e);
    const std::vector<int> coords = lineCoordinates(e, c.vertical);
    ASSERT_GT(coords.size(), 10U);
    EXPECT_EQ(coords.front(), 0);
    const std::set<int> g = gaps(coords);
    if (c.maxGap == 7) {
      EXPECT_EQ(g, (std::set<int>{4, 5, 6, 7}));
    } else {
      EXPECT_GE(*g.begin(), c.minGap);
      EXPECT_LE(*g.rbegin(), c.maxGap);
      EXPECT_GT(*g.rbegin(), 10);  // the line spacing, not the point spacing
    }
    // The closing column (vertical) or row (horizontal) on the far edge, and the points closing
    // each line on the other edge.
    const auto far = std::count_if(e.sites().begin(), e.sites().end(), [&](const Site* s) {
      return c.vertical ? s->x == c.w - 1 : s->y == c.h - 1;
    });
    const auto closing = std::count_if(e.sites().begin(), e.sites().end(), [&](const Site* s) {
      return c.vertical ? s->y == c.h - 1 : s->x == c.w - 1;
    });
    EXPECT_GT(far, 10);
    EXPECT_GT(closing, 5);
  }
}

TEST_F(DizorCompositions, JitteredLinePointsAreClampedIntoThePicture) {
  eatPlain(300, 200);
  Random::seed(23);
  d.generatorCompositionLinesV(24, 72, 1000, 1000);
  d.generatorCompositionLinesH(24, 72, 1000, 1000);
  ASSERT_GT(d.numSites(), 0U);
  expectInsideAndUnique(d);
  EXPECT_TRUE(std::any_of(d.sites().begin(), d.sites().end(),
                          [](const Site* s) { return s->x == 0 || s->x == 299; }));
}

TEST_F(DizorCompositions, LinesWithoutDivisionsPlaceNothing) {
  eatPlain(300, 200);
  d.generatorCompositionLinesV(0, 72, 0, 0);
  d.generatorCompositionLinesH(24, -1, 0, 0);
  EXPECT_EQ(d.numSites(), 0U);
}

// --- every generator as the shell runs it, on a photo ---

class DizorGeneratorsOnAPhoto : public ::testing::Test {
 protected:
  static inline const std::string PHOTO = testdata::WALLPAPERS + "/sunset_by_Aitzol_Berasategi.jpg";

  void SetUp() override {
    VEXELON_REQUIRE_FILE(PHOTO);
    auto photo = readPhotoFile(PHOTO);
    ASSERT_TRUE(photo.ok()) << photo.error().message;
    ASSERT_TRUE(d.eat(photo->picture, 1024, 768).ok());
  }
  Dizor d;
};

struct ShellRun {
  const char* name;
  uint32_t mapThreshold;  // 0 for the compositions and the squares
  std::function<void(Dizor&)> run;
};

const ShellRun SHELL_RUNS[] = {
    {"canny", 240, [](Dizor& d) { d.generatorCannyEdges(); }},
    {"squares", 0, [](Dizor& d) { d.generatorCannyEdgesSquared(4); }},
    {"isolines", 16, [](Dizor& d) { d.generatorIsolines(3); }},
    {"fractal", 240, [](Dizor& d) { d.generatorFractalDiv(); }},
    {"slice", 240, [](Dizor& d) { d.generatorThresholdScan(9.0 / 16); }},
    {"circles", 0,
     [](Dizor& d) {
       const auto circles = static_cast<int>(16 + 16 * Random::next());
       const auto slices = static_cast<int>(64 + 64 * Random::next());
       d.generatorCompositionCircles(circles, slices);
     }},
    {"random", 0,
     [](Dizor& d) {
       d.generatorCompositionRandom(static_cast<uint32_t>(64 + 1024 * Random::next()));
     }},
    {"lines-v", 0, [](Dizor& d) { d.generatorCompositionLinesV(24, 72, 0, 0); }},
    {"lines-h", 0, [](Dizor& d) { d.generatorCompositionLinesH(24, 72, 0, 0); }},
    // None of the above reaches the cap on this photo; this one does.
    {"dense random", 0, [](Dizor& d) { d.generatorCompositionRandom(40000); }},
};

TEST_F(DizorGeneratorsOnAPhoto, EveryGeneratorGivesACappedTriangulableSet) {
  bool thinned = false;
  for (const ShellRun& r : SHELL_RUNS) {
    SCOPED_TRACE(r.name);
    Random::seed(2024);
    d.clearSites();
    d.addBounds();
    r.run(d);
    if (r.mapThreshold != 0) expectMapsTheEdgeBuffer(d, r.mapThreshold, 4);
    const size_t generated = d.numSites();
    d.capSites(6000);
    // Thinning keeps 5998 or 5999 and never the first border site; those it dropped come back.
    if (generated >= 6000) {
      thinned = true;
      EXPECT_GE(d.numSites(), 5998U + 1);
      EXPECT_LE(d.numSites(), 5999U + 4);
    } else {
      EXPECT_EQ(d.numSites(), generated);
    }
    expectInsideAndUnique(d);
    const std::vector<Pos> placed = positions(d);
    for (const Pos& corner :
         {Pos{0, 0}, Pos{d.w() - 1, d.h() - 1}, Pos{d.w() - 1, 0}, Pos{0, d.h() - 1}}) {
      EXPECT_EQ(std::count(placed.begin(), placed.end(), corner), 1);
    }
    d.triangulize();
    std::set<const Site*> used;
    for (const Triangle* t : Dizor::getTriangles()) used.insert({t->sa, t->sb, t->sc});
    EXPECT_EQ(used, std::set<const Site*>(d.sites().begin(), d.sites().end()));
  }
  EXPECT_TRUE(thinned);
}

TEST_F(DizorGeneratorsOnAPhoto, SquaresPutOneSiteAtTheAnchorOfEveryEdgeCell) {
  d.boundsType = 0;
  for (int q = 3; q <= 6; ++q) {
    SCOPED_TRACE(::testing::Message() << "squarification " << q);
    d.clearSites();
    d.generatorCannyEdgesSquared(q);
    expectSquares(d, q);
  }
}

}  // namespace
}  // namespace vexelon
