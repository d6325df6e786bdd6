/*
 * Pins down the conversion between packed RGB and the polar hue, saturation and luminance form, in
 * both directions, along with the small channel helpers. The exact outputs matter because the way
 * back truncates and clamps, so a change in rounding shows up as a different colour.
 */
#include "renderers/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace vexelon {
namespace {

uint32_t roundTrip(uint32_t c) {
  HSL hsl;
  Color::rgbhex2hsl(c, hsl);
  return Color::hsl2rgbhex(hsl.hue, hsl.saturation, hsl.luminance);
}

TEST(Color, RoundTripLowersEachChannelByAboutOneStep) {
  struct Case {
    uint32_t in, out;
  };
  // The way in divides by 256 and the way back multiplies by 255 and truncates: 0x80 gives 0.5,
  // then 127.5, hence 0x7F. Zero has nothing to lose and stays 0.
  const Case cases[] = {
      {0xFF0000, 0xFE0000}, {0xFFFFFF, 0xFEFEFE},   {0x808080, 0x7F7F7F}, {0x123456, 0x113355},
      {0x000000, 0x000000}, {0xAB123456, 0x113355},  // the top byte is ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundTrip(c.in), c.out) << std::hex << c.in;
  }
}

TEST(Color, GreysHaveNoChromaAndLuminanceLevelOver256) {
  HSL hsl;
  for (uint32_t level = 0; level < 256; ++level) {
    Color::rgbhex2hsl(level * 0x010101, hsl);
    // The chroma terms of a grey need not cancel exactly in floating point, hence a bound instead
    // of zero.
    EXPECT_LT(hsl.saturation, 1e-15) << level;
    EXPECT_DOUBLE_EQ(hsl.luminance, level / 256.0) << level;
  }
  Color::rgbhex2hsl(0x808080, hsl);
  EXPECT_NEAR(hsl.luminance, 0.5, 1e-15);
}

TEST(Color, PureRedInPolarForm) {
  HSL hsl;
  Color::rgbhex2hsl(0xFF0000, hsl);
  EXPECT_NEAR(hsl.saturation, 0.63, 0.001);
  EXPECT_NEAR(hsl.luminance, 0.299 * 255 / 256, 1e-15);
  EXPECT_GT(hsl.hue, -std::numbers::pi);
  EXPECT_LT(hsl.hue, std::numbers::pi);
}

TEST(Color, HueOfANegativeUOnTheAxisIsZeroNotPi) {
  // 0x434343 is a grey whose V comes out exactly 0 and whose U a hair below 0, where atan2
  // gives π.
  HSL hsl;
  Color::rgbhex2hsl(0x434343, hsl);
  EXPECT_EQ(hsl.hue, 0.0);
  // The comparison above also accepts -0.0, so the sign is checked separately.
  EXPECT_FALSE(std::signbit(hsl.hue));
}

TEST(Color, InverseClampsEachChannelOnItsOwn) {
  HSL red;
  Color::rgbhex2hsl(0xFF0000, red);
  struct Case {
    double h, s, l;
    uint32_t out;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0, 0, 1.5, 0xFFFFFF},
      {0, 0, -0.2, 0x000000},
      {0, 0, 0.999, 0xFEFEFE},  // 0.999 × 255 = 254.7 truncates to 254
      // Red's chroma at luminance 0: only red is pushed above 0, by 1.13984 × 0.61260 → 178.
      {red.hue, red.saturation, 0, 0xB20000},
      {nan, nan, nan, 0x000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Color::hsl2rgbhex(c.h, c.s, c.l), c.out) << c.h << " " << c.s << " " << c.l;
  }
}

TEST(Color, ChannelMeansAndPacking) {
  // The channels sum to 1 + 1 + 2 = 4; the integer mean truncates 4 / 3 to 1, while the
  // floating-point one below keeps the fraction.
  EXPECT_EQ(Color::rgb2lum(0x010102), 1u);
  EXPECT_DOUBLE_EQ(Color::rgb2LumNum(0x010102), 4.0 / 3);
  EXPECT_EQ(Color::rgb2lum(0xFF010102), 1u);
  EXPECT_EQ(Color::rgb2lum(0xFFFFFF), 255u);
  EXPECT_EQ(Color::rgb2hex(0x12, 0x34, 0x56), 0x123456u);
  EXPECT_EQ(Color::checkRGB(0xAB123456), 0x123456u);
  EXPECT_NEAR(HSL::SATURATION_MAX, 0.70711, 1e-5);
}

}  // namespace
}  // namespace vexelon
