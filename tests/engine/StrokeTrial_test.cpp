// A stroke triangulated before its release gives the triangles its release gives, and leaves
// the store as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "support/EngineFixture.h"
#include "support/TriangleDigest.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;
using testing::positionPicture;
using testing::triangleDigest;

constexpr int W = 200;
constexpr int H = 150;
constexpr int GUM = 24 * 24;

std::vector<std::pair<int, int>> trail(uint32_t seed) {
  // A wandering line that crosses itself, leaves the picture and comes back, with repeats.
  Random::seed(seed);
  std::vector<std::pair<int, int>> dots;
  double x = Random::next() * W;
  double y = Random::next() * H;
  for (int i = 0; i < 120; ++i) {
    x += (Random::next() - 0.5) * 14;
    y += (Random::next() - 0.5) * 14;
    dots.emplace_back(static_cast<int>(x) - 5, static_cast<int>(y));
  }
  return dots;
}

void store(Dizor& d, uint32_t seed) {
  eatAtScaleOne(d, positionPicture(W, H));
  Random::seed(seed);
  d.addBounds();
  d.generatorCompositionRandom(150 + seed * 37 % 300);
  d.triangulize();
}

struct Snapshot {
  std::vector<std::tuple<int, int, uint32_t>> sites;
  std::vector<uint32_t> proxy;
  bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const Dizor& d) {
  Snapshot s;
  for (const Site* site : d.sites()) s.sites.emplace_back(site->x, site->y, site->color);
  s.proxy.assign(d.proxyMap().pixels().begin(), d.proxyMap().pixels().end());
  return s;
}

TEST(StrokeTrial, APensTrialGivesTheReleasesTrianglesAndLeavesTheStoreAsItWas) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Dizor d;
    store(d, seed);
    const Snapshot before = snapshot(d);
    StrokeTrial trial;
    ASSERT_TRUE(d.beginTrial(trial).ok());
    uint64_t shown = 0;
    for (const auto& [x, y] : trail(seed)) {
      d.trialPen(trial, x, y);
      d.triangulizeTrial(trial);
      shown = triangleDigest(d.triangles());
    }
    EXPECT_EQ(snapshot(d), before);
    EXPECT_FALSE(trial.added.empty());

    for (const auto& [x, y] : trail(seed)) d.drawSite(x, y);
    d.triangulize();
    EXPECT_EQ(triangleDigest(d.triangles()), shown);
    EXPECT_EQ(d.numSites(), before.sites.size() + trial.added.size());
  }
}

TEST(StrokeTrial, AGumsTrialGivesTheReleasesTrianglesAndLeavesTheStoreAsItWas) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Dizor d;
    store(d, seed);
    const Snapshot before = snapshot(d);
    StrokeTrial trial;
    ASSERT_TRUE(d.beginTrial(trial).ok());
    const auto dots = trail(seed + 100);
    for (size_t i = 0; i < dots.size(); i += 9)
      d.trialGum(trial, dots[i].first, dots[i].second, GUM);
    d.triangulizeTrial(trial);
    const uint64_t shown = triangleDigest(d.triangles());
    EXPECT_EQ(snapshot(d), before);

    for (size_t i = 0; i < dots.size(); i += 9) d.gumSites(dots[i].first, dots[i].second, GUM);
    d.triangulize();
    EXPECT_EQ(triangleDigest(d.triangles()), shown);
    EXPECT_EQ(d.numSites(), before.sites.size() - trial.removed.size());
  }
}

}  // namespace
}  // namespace vexelon
