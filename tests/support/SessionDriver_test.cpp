/*
 * Plays short seeded sessions and checks that a seed replays the same run and that a failure or
 * crash can be traced to its action. The last two tests plant their trouble through the check
 * hook, which counts its own calls to strike at a known index.
 */
#include "support/SessionDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>

namespace vexelon::testing {
namespace {

// Leaving out the tour and the samples is what puts --no-tour and --sample-every 0 in the replay
// line expected below.
SessionOptions shortSession(uint64_t seed, int actions) {
  SessionOptions o;
  o.seed = seed;
  o.actions = actions;
  o.tour = false;
  o.memorySampleEvery = 0;
  return o;
}

int total(const SessionReport& r) {
  return std::accumulate(r.played.begin(), r.played.end(), 0);
}

TEST(SessionDriver, ASeedReplaysTheSameSession) {
  const SessionReport first = runSession(shortSession(11, 80));
  ASSERT_TRUE(first.passed) << first.failure;
  EXPECT_EQ(total(first), 80);
  const SessionReport again = runSession(shortSession(11, 80));
  ASSERT_TRUE(again.passed) << again.failure;
  EXPECT_EQ(again.digest, first.digest);
  EXPECT_EQ(again.frames, first.frames);
  EXPECT_EQ(again.played, first.played);
  const SessionReport other = runSession(shortSession(12, 80));
  ASSERT_TRUE(other.passed) << other.failure;
  EXPECT_NE(other.digest, first.digest);
}

TEST(SessionDriver, AFailureNamesTheSeedTheActionAndTheTwentyActionsBefore) {
  SessionOptions o = shortSession(13, 200);
  int checked = 0;
  o.check = [&checked](const Vexelon&) -> std::optional<std::string> {
    // The count starts at 0, so the 26th call fails, after action 25.
    if (checked++ == 25) return "planted failure";
    return std::nullopt;
  };
  const SessionReport r = runSession(o);
  ASSERT_FALSE(r.passed);
  EXPECT_EQ(total(r), 26);  // it stops there
  const std::string& f = r.failure;
  EXPECT_NE(f.find("seed 13, action 25 of 200"), std::string::npos) << f;
  EXPECT_NE(f.find("planted failure"), std::string::npos) << f;
  // The list ends with the failing action, so its oldest entry is 25 - 20 + 1 = 6.
  EXPECT_NE(f.find("\n  #6 f"), std::string::npos) << f;
  EXPECT_NE(f.find("\n  #25 f"), std::string::npos) << f;
  EXPECT_EQ(f.find("\n  #5 f"), std::string::npos) << f;
  // Indices 0 to 25 make 26 actions, enough to reach the failure again.
  EXPECT_NE(f.find("replay: vexelon_soak --seed 13 --actions 26 --no-tour --sample-every 0"),
            std::string::npos)
      << f;
}

TEST(SessionDriverDeathTest, ACrashWritesTheSeedTheActionAndTheActionsBefore) {
  SessionOptions o = shortSession(14, 100);
  int checked = 0;
  o.check = [&checked](const Vexelon&) -> std::optional<std::string> {
    if (checked++ == 9) std::abort();
    return std::nullopt;
  };
  // The abort ends only the death test's child process. Ten actions fit the list whole, so it
  // starts at 0.
  EXPECT_DEATH(runSession(o), "seed 14 died in action 9 (.|\n)*#0 f(.|\n)*#9 f");
}

}  // namespace
}  // namespace vexelon::testing
