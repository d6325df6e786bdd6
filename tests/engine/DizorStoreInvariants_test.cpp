/*
 * Feeds a Dizor engine a repeatable stream of edits, drawing operations, positions and sizes from
 * the shared Random generator, and hands the engine to storeInvariantViolations after each step.
 * An empty answer lets the run go on; otherwise the first violation ends the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "support/EngineFixture.h"
#include "support/StoreInvariants.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;
using testing::positionPicture;
using testing::storeInvariantViolations;

// Every store operation the shell uses, in a seeded random order on a small picture, each
// followed by the full invariant check. Small pictures and radii keep the sites crowded, so
// that stamps overlap and erased areas are drawn into again.
TEST(DizorStoreInvariants, HoldAfterEveryOperationInAnyOrder) {
  for (const uint64_t seed : {1U, 2U, 3U}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    // Replaying a failure depends on the order of the draws, so adding or moving a Random::next
    // call changes all later steps of a seed.
    Random::seed(seed);
    Dizor d;
    eatAtScaleOne(d, positionPicture(96, 64));
    std::string log;
    // For draws from 0 up to 1, at(104) gives -4 to 99, so x can miss the 96 pixel width on both
    // sides.
    const auto at = [](double span) { return static_cast<int>(Random::next() * span) - 4; };
    for (int step = 0; step < 1500; ++step) {
      // The limits below act as weights: clearSites gets 66 to 69, or 4 steps in 100, so sites can
      // pile up in between.
      const int op = static_cast<int>(Random::next() * 100);
      const int x = at(104), y = at(72);
      if (op < 30) {
        d.drawSite(x, y);
        log = "drawSite";
      } else if (op < 45) {
        d.toggleSite(x, y);
        log = "toggleSite";
      } else if (op < 60) {
        // The last argument is a squared radius, so 599 reaches a little over 24 pixels.
        d.gumSites(x, y, static_cast<int>(Random::next() * 600));
        log = "gumSites";
      } else if (op < 66) {
        d.boundsType = static_cast<int>(Random::next() * 3);
        d.addBounds();
        log = "addBounds";
      } else if (op < 70) {
        d.clearSites();
        log = "clearSites";
      } else if (op < 76) {
        d.generatorCompositionRandom(static_cast<uint32_t>(Random::next() * 80));
        log = "generatorCompositionRandom";
      } else if (op < 80) {
        d.generatorCompositionCircles(2 + static_cast<int>(Random::next() * 4), 12);
        log = "generatorCompositionCircles";
      } else if (op < 86) {
        d.capSites(static_cast<uint32_t>(Random::next() * 60));
        log = "capSites";
      } else if (op < 96) {
        d.capSitesSaveOriginal(0.1 * (1 + static_cast<int>(Random::next() * 10)));
        log = "capSitesSaveOriginal";
      } else {
        d.triangulize();
        log = "triangulize";
      }
      const auto found = storeInvariantViolations(d, SIZE_MAX);
      ASSERT_TRUE(found.empty()) << "step " << step << ", " << log << " at (" << x << ", " << y
                                 << "): " << found.front();
    }
  }
}

}  // namespace
}  // namespace vexelon
