// A stroke triangulated before its release gives the triangles its release gives, and leaves
// the store as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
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
  // Seeding first makes the trail depend on the seed alone, whatever random numbers were drawn
  // before.
  std::vector<std::pair<int, int>> dots;
  double x = Random::next() * W;
  double y = Random::next() * H;
  for (int i = 0; i < 120; ++i) {
    x += (Random::next() - 0.5) * 14;
    y += (Random::next() - 0.5) * 14;
    // The shift by 5 pushes dots past the left border: x = 2.6 becomes 2 - 5 = -3.
    dots.emplace_back(static_cast<int>(x) - 5, static_cast<int>(y));
  }
  return dots;
}

void store(Dizor& d, uint32_t seed) {
  eatAtScaleOne(d, positionPicture(W, H));
  Random::seed(seed);
  d.addBounds();
  // The remainder is taken before the sum, so the count lies between 150 and 449: seed 1 asks for
  // 187, seed 9 for 150 + 333 % 300 = 183.
  d.generatorCompositionRandom(150 + seed * 37 % 300);
  d.triangulize();
}

// Copies the sites' values, because kept pointers would show later changes on both sides of the
// comparison. The order of the sites counts as well.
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

TEST(StrokeTrial, ATrialGivesTheReleasesTrianglesAndLeavesTheStoreAsItWas) {
  const struct {
    const char* tool;
    // Each dot of the trail as the trial takes it, and as the release does.
    std::function<void(Dizor&, StrokeTrial&, int, int)> trial;
    std::function<void(Dizor&, int, int)> release;
    size_t step;  // of the trail's dots, every step-th
  } tools[] = {
      {"pen", [](Dizor& d, StrokeTrial& t, int x, int y) { d.trialPen(t, x, y); },
       [](Dizor& d, int x, int y) { d.drawSite(x, y); }, 1},
      {"gum", [](Dizor& d, StrokeTrial& t, int x, int y) { d.trialGum(t, x, y, GUM); },
       [](Dizor& d, int x, int y) { d.gumSites(x, y, GUM); }, 9},
  };
  for (const auto& tool : tools) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::string(tool.tool) + " " + std::to_string(seed));
      Dizor d;
      store(d, seed);
      const Snapshot before = snapshot(d);
      StrokeTrial trial;
      ASSERT_TRUE(d.beginTrial(trial).ok());
      const auto dots = trail(seed);
      uint64_t shown = 0;
      // With step 9 the gum takes dots 0, 9 and so on to 117, 14 of the 120.
      for (size_t i = 0; i < dots.size(); i += tool.step) {
        tool.trial(d, trial, dots[i].first, dots[i].second);
        // Triangulates after each dot, while the trial keeps growing. Only the digest after the
        // last dot is compared with the release.
        d.triangulizeTrial(trial);
        shown = triangleDigest(d.triangles());
      }
      // Must be checked before the release below, which does change the store.
      EXPECT_EQ(snapshot(d), before);
      // A trial that neither added nor removed a site would make the comparisons pass without
      // testing anything.
      EXPECT_FALSE(trial.added.empty() && trial.removed.empty());

      // Replays the same dots on the same engine, so the release starts from the store the trial
      // left behind.
      for (size_t i = 0; i < dots.size(); i += tool.step)
        tool.release(d, dots[i].first, dots[i].second);
      d.triangulize();
      EXPECT_EQ(triangleDigest(d.triangles()), shown);
      // The trial's lists must account for the release exactly: 200 sites with 30 added and 10
      // removed end as 220.
      EXPECT_EQ(d.numSites(), before.sites.size() + trial.added.size() - trial.removed.size());
    }
  }
}

}  // namespace
}  // namespace vexelon
