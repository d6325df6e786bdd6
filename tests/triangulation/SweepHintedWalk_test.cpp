#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "support/EngineFixture.h"
#include "support/TriangleDigest.h"

// The site events start their search of the beach line from a bucket table of half-edges; the
// search from the left end is the reference. Both must give every triangle, in order, with its
// colours; the digest of each family was taken from the sweep before the bucket table and the
// finer event queue, so that neither changes what comes out.

namespace vexelon {
namespace {

using Pos = std::pair<int, int>;

struct SiteSet {
  std::string name;
  int w, h;
  std::vector<Pos> sites;
};

// Corners and colours of one triangle, as the renderers read them.
using Emitted = std::tuple<Pos, Pos, Pos, uint32_t, uint32_t, uint32_t, uint32_t>;

std::vector<Emitted> emitted(const Dizor& d) {
  std::vector<Emitted> out;
  for (const Triangle* t : d.triangles()) {
    out.emplace_back(Pos{t->sa->x, t->sa->y}, Pos{t->sb->x, t->sb->y}, Pos{t->sc->x, t->sc->y},
                     t->colorMid, t->colorAB, t->colorBC, t->colorCA);
  }
  return out;
}

class SweepHintedWalk : public ::testing::Test {
 protected:
  // One engine per picture size: eating a picture costs more than most of the runs.
  Dizor& engine(int w, int h) {
    auto& slot = _engines[{w, h}];
    if (!slot) {
      slot = std::make_unique<Dizor>();
      testing::eatAtScaleOne(*slot, testing::positionPicture(w, h));
    }
    return *slot;
  }

  struct Outcome {
    size_t triangles = 0;  // so that a family that makes none shows
    uint64_t digest = 14695981039346656037ULL;
  };
  Outcome expectSameTriangles(const std::vector<SiteSet>& sets) {
    Outcome out;
    for (const SiteSet& s : sets) {
      Dizor& d = engine(s.w, s.h);
      d.clearSites();
      for (const auto& [x, y] : s.sites) d.addSite(x, y);
      d.triangulizeFromLeftEnd();
      const std::vector<Emitted> reference = emitted(d);
      d.triangulize();
      const std::vector<Emitted> hinted = emitted(d);
      EXPECT_EQ(hinted.size(), reference.size()) << s.name;
      for (size_t i = 0; i < std::min(hinted.size(), reference.size()); ++i) {
        if (hinted[i] != reference[i]) {
          ADD_FAILURE() << s.name << ": triangle " << i << " differs";
          break;
        }
      }
      EXPECT_EQ(d.gdata().size(), 2 * hinted.size()) << s.name;
      out.triangles += reference.size();
      out.digest = testing::triangleDigest(d.triangles(), out.digest);
    }
    return out;
  }

 private:
  std::map<Pos, std::unique_ptr<Dizor>> _engines;
};

std::vector<Pos> corners(int w, int h) {
  return {{0, 0}, {w - 1, h - 1}, {w - 1, 0}, {0, h - 1}};
}

// Plain remainders: the distributions differ between standard libraries. Positions may repeat.
Pos randomPos(std::mt19937& rng, int w, int h) {
  const int x = static_cast<int>(rng() % static_cast<uint32_t>(w));
  return {x, static_cast<int>(rng() % static_cast<uint32_t>(h))};
}

struct Picture {
  int w, h;
};
// Screen-like, small, tall and wide pictures: the bucket table spans the picture's width.
constexpr Picture PICTURES[] = {{1024, 768}, {400, 300}, {64, 48}, {40, 700}, {900, 30}};

TEST_F(SweepHintedWalk, RandomSetsGiveTheSameTriangles) {
  std::vector<SiteSet> sets;
  for (uint32_t seed = 1; seed <= 700; ++seed) {
    std::mt19937 rng(seed);
    const Picture p = PICTURES[seed % std::size(PICTURES)];
    // Mostly small sets, some of a few thousand sites, as pen strokes and generators leave.
    const uint32_t count = 3 + (seed % 10 == 0 ? rng() % 4000 : rng() % 300);
    SiteSet s{"random " + std::to_string(seed), p.w, p.h, {}};
    if (seed % 2 == 0) s.sites = corners(p.w, p.h);
    for (uint32_t i = 0; i < count; ++i) s.sites.push_back(randomPos(rng, p.w, p.h));
    sets.push_back(std::move(s));
  }
  // The densest sets: most rows hold many sites, so many events tie with site rows.
  for (uint32_t seed = 1; seed <= 2; ++seed) {
    std::mt19937 rng(seed);
    SiteSet s{"dense " + std::to_string(seed), 1024, 768, corners(1024, 768)};
    for (int i = 0; i < 40000; ++i) s.sites.push_back(randomPos(rng, 1024, 768));
    sets.push_back(std::move(s));
  }
  const Outcome o = expectSameTriangles(sets);
  EXPECT_EQ(o.triangles, 596504U);
  EXPECT_EQ(o.digest, 0x3e49bb3f76a19b1dULL);
}

// Lattices put four sites on every circle; the squares generator leaves them.
TEST_F(SweepHintedWalk, LatticesGiveTheSameTriangles) {
  std::vector<SiteSet> sets;
  for (int step = 1; step <= 30; ++step) {
    for (int variant = 0; variant < 5; ++variant) {
      const Picture p = PICTURES[(step + variant) % std::size(PICTURES)];
      const int stepY = variant == 1 ? step + 3 : step;  // rectangles as well as squares
      const int offset = variant == 2 ? step / 2 : 0;
      SiteSet s{"lattice " + std::to_string(step) + "/" + std::to_string(variant), p.w, p.h, {}};
      std::mt19937 rng(static_cast<uint32_t>(step * 7 + variant));
      for (int y = offset; y < p.h; y += stepY) {
        // Every other row shifted by half a step: a triangular lattice.
        const int shift = variant == 3 && (y / stepY) % 2 == 1 ? step / 2 : 0;
        for (int x = offset + shift; x < p.w; x += step) {
          // Variant 4 moves a site in eight by one pixel: nearly co-circular quadruples.
          if (variant == 4 && rng() % 8 == 0) {
            s.sites.emplace_back(std::min(x + 1, p.w - 1), y);
          } else {
            s.sites.emplace_back(x, y);
          }
        }
      }
      if (s.sites.size() > 20000) continue;
      sets.push_back(std::move(s));
    }
  }
  ASSERT_GE(sets.size(), 100U);
  const Outcome o = expectSameTriangles(sets);
  EXPECT_EQ(o.triangles, 312467U);
  EXPECT_EQ(o.digest, 0x7a95357590d008d8ULL);
}

// Sites on lines make parallel bisectors and no circle events; a few off the line make thin
// triangles with nearly straight corners.
TEST_F(SweepHintedWalk, CollinearRowsGiveTheSameTriangles) {
  std::vector<SiteSet> sets;
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed);
    const Picture p = PICTURES[seed % std::size(PICTURES)];
    SiteSet s{"rows " + std::to_string(seed), p.w, p.h, {}};
    const int rows = 1 + static_cast<int>(seed % 4);
    const int gap = 1 + static_cast<int>(rng() % 9);
    for (int r = 0; r < rows; ++r) {
      const int at = static_cast<int>(rng() % static_cast<uint32_t>(std::min(p.w, p.h)));
      for (int i = 0; i < std::max(p.w, p.h); i += gap) {
        switch (seed % 3) {
          case 0:  // a row
            if (i < p.w) s.sites.emplace_back(i, at % p.h);
            break;
          case 1:  // a column
            if (i < p.h) s.sites.emplace_back(at % p.w, i);
            break;
          default:  // a diagonal
            if (i < p.w && i < p.h) s.sites.emplace_back(i, (i + at) % p.h);
            break;
        }
      }
    }
    for (uint32_t i = 0; i < seed % 5; ++i) s.sites.push_back(randomPos(rng, p.w, p.h));
    sets.push_back(std::move(s));
  }
  const Outcome o = expectSameTriangles(sets);
  EXPECT_EQ(o.triangles, 45483U);
  EXPECT_EQ(o.digest, 0xdc843e54a95342ceULL);
}

// The store never makes two sites at one position; the sweep passes over the second.
TEST_F(SweepHintedWalk, RepeatedPositionsGiveTheSameTriangles) {
  std::vector<SiteSet> sets;
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    std::mt19937 rng(seed + 5000);
    const Picture p = PICTURES[seed % std::size(PICTURES)];
    SiteSet s{"repeated " + std::to_string(seed), p.w, p.h, {}};
    const uint32_t count = 3 + rng() % 400;
    for (uint32_t i = 0; i < count; ++i) {
      const Pos at = randomPos(rng, p.w, p.h);
      for (uint32_t k = 0; k <= rng() % 3; ++k) s.sites.push_back(at);
    }
    sets.push_back(std::move(s));
  }
  const Outcome o = expectSameTriangles(sets);
  EXPECT_EQ(o.triangles, 37746U);
  EXPECT_EQ(o.digest, 0x822a4b8f179ea064ULL);
}

// Sites rounded onto circles, and the small sets the other sweep tests spell out.
TEST_F(SweepHintedWalk, CirclesAndKnownSetsGiveTheSameTriangles) {
  std::vector<SiteSet> sets;
  for (int k = 1; k <= 60; ++k) {
    SiteSet s{"circle " + std::to_string(k), 400, 300, {}};
    const double r = 10.0 + 2.3 * k;
    const int count = 8 + 3 * k;
    for (int i = 0; i < count; ++i) {
      const double a = 2 * std::numbers::pi * i / count;
      s.sites.emplace_back(static_cast<int>(std::lround(200 + r * std::cos(a))),
                           static_cast<int>(std::lround(150 + r * std::sin(a))));
    }
    if (k % 2 == 0) s.sites.emplace_back(200, 150);
    sets.push_back(std::move(s));
  }
  const std::vector<SiteSet> known = {
      {"one triangle", 40, 30, {{10, 10}, {30, 10}, {20, 25}}},
      {"four corners", 400, 300, corners(400, 300)},
      {"four corners and the centre",
       400,
       300,
       {{0, 0}, {399, 299}, {399, 0}, {0, 299}, {200, 150}}},
      {"eight border sites",
       400,
       300,
       {{0, 0}, {399, 299}, {399, 0}, {0, 299}, {200, 0}, {200, 299}, {0, 150}, {399, 150}}},
      {"odd squared distances", 64, 48, {{15, 40}, {61, 27}, {40, 4}, {62, 27}, {21, 44}}},
      {"nearly straight corner", 400, 300, {{188, 234}, {17, 28}, {5, 28}, {165, 25}, {38, 178}}},
      {"event at the idle marker",
       1024,
       768,
       {{3, 14}, {20, 100}, {962, 298}, {20, 425}, {10, 646}, {4, 744}}},
  };
  sets.insert(sets.end(), known.begin(), known.end());
  const Outcome o = expectSameTriangles(sets);
  EXPECT_EQ(o.triangles, 7236U);
  EXPECT_EQ(o.digest, 0x3430697a90d6f826ULL);
}

}  // namespace
}  // namespace vexelon
