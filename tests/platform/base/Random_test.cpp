/*
 * Checks that a seed fixes the sequence of draws and that the draws spread evenly from 0 up to,
 * but not including, 1.
 */
#include "platform/base/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexelon {
namespace {

// Draws from the generator's shared state, so a call continues where the last one stopped unless
// the generator is seeded in between.
std::vector<double> draws(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(Random::next());
  return v;
}

TEST(Random, SeedingReproducesTheSequence) {
  Random::seed(42);
  const auto a = draws(100);
  Random::seed(42);
  EXPECT_EQ(draws(100), a);
  Random::seed(43);
  EXPECT_NE(draws(100), a);
}

TEST(Random, DrawsAreUniformOnTheHalfOpenUnitInterval) {
  Random::seed(7);
  constexpr int N = 100000;
  int buckets[10] = {};
  for (const double u : draws(N)) {
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    // A draw of 0.37 goes to bucket 3. The assertions above end the test before a 1.0 could index
    // past bucket 9.
    ++buckets[static_cast<int>(u * 10)];
  }
  // Each tenth holds 10 % of the draws; 5 standard deviations is about 0.5 %.
  for (const int b : buckets) EXPECT_NEAR(b, N / 10, N / 200);
}

}  // namespace
}  // namespace vexelon
