// The one table of generators the panel and the CLI share: how names and keys find an entry,
// how settings step, and that a press runs the engine with the parameters the app always used.
#include "generators/GeneratorCatalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "support/EngineFixture.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

// Matching ignores case but takes the whole word: "cann" and "canny " with its trailing space both
// find nothing. An alias leads to its generator's own entry, so "posterize" reports the CLI name
// "isolines". Button names and the label a press returns are not accepted as names, and "density"
// finds nothing although the panel has an entry for it.
TEST(GeneratorCatalogue, NamesAndAliasesFindTheirGeneratorInAnyCase) {
  const struct {
    const char* typed;
    const char* found;  // the CLI name; empty: nothing
  } cases[] = {
      {"canny", "canny"},
      {"EDGES", "canny"},
      {"Squares", "squares"},
      {"isolines", "isolines"},
      {"posterize", "isolines"},
      {"fractal", "fractal"},
      {"slice", "slice"},
      {"SLICES", "slice"},
      {"circles", "circles"},
      {"random", "random"},
      {"lines", "lines"},
      {"lines-v", "lines-v"},
      {"LINES-H", "lines-h"},
      {"density", ""},
      {"DENSITY", ""},
      {"", ""},
      {"SHAPE DETECTION", ""},
      {"bm_canny_edges", ""},
      {"cann", ""},
      {"canny ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const GeneratorKind* k = GeneratorCatalogue::find(c.typed);
    if (*c.found == '\0') {
      EXPECT_EQ(k, nullptr);
    } else {
      // The lines below dereference k, so a missing entry has to end the test here instead of only
      // being recorded.
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(k->cliName, c.found);
      EXPECT_NE(k->run, nullptr);
    }
  }
  // The whole string is compared, order included: the CLI names first, then the aliases. An added,
  // renamed or moved entry has to be changed here too.
  EXPECT_EQ(GeneratorCatalogue::knownNames(),
            "canny, squares, isolines, fractal, slice, circles, random, lines, lines-v, lines-h, "
            "edges, posterize, slices");
}

TEST(GeneratorCatalogue, DigitKeysAndCodesReachEveryPanelButtonOnce) {
  // The keys follow the panel's layout, which puts the fractal before the isolines.
  const char* const byKey[] = {
      "bm_canny_edges",        "bm_canny_squares",     "bm_fractaldiv",
      "bm_isolines",           "bm_thresholdscan",     "bm_composition_circles",
      "bm_composition_random", "bm_composition_lines", "b_density"};
  // Collects the distinct buttons, so two keys leading to the same one would leave fewer than nine
  // at the end.
  std::set<std::string_view> buttons;
  for (int key = 1; key <= GeneratorCatalogue::NUM_KEYS; ++key) {
    // Keys count from 1 and the array from 0, so key 1 is compared with byKey[0] and key 9 with
    // byKey[8].
    const GeneratorKind* k = GeneratorCatalogue::byKey(key);
    ASSERT_NE(k, nullptr) << key;
    EXPECT_EQ(k->button, byKey[key - 1]) << key;
    // The pointers are compared, not the contents: a lookup by type has to return the very entry
    // that the key reached.
    EXPECT_EQ(GeneratorCatalogue::byType(k->type), k) << key;
    buttons.insert(k->button);
  }
  EXPECT_EQ(buttons.size(), 9U);
  // Keys run from 1 to 9, so 0 and 10 fall just outside. For types 9 is already too large, though
  // it is a good key.
  for (int key : {-1, 0, 10}) EXPECT_EQ(GeneratorCatalogue::byKey(key), nullptr) << key;
  for (int type : {-1, 9}) EXPECT_EQ(GeneratorCatalogue::byType(type), nullptr) << type;
  // Density has an entry with a button but no function to run. Code that calls run directly has to
  // test it first.
  EXPECT_EQ(GeneratorCatalogue::byType(GeneratorCatalogue::DENSITY_TYPE)->run, nullptr);
  // The CLI's own entries have no button to press.
  for (const char* name : {"lines-v", "lines-h"}) {
    EXPECT_TRUE(GeneratorCatalogue::find(name)->button.empty()) << name;
  }
}

// A press moves one step up and wraps from the largest value to the smallest: squares go 6 to 3,
// isolines 6 to 2, slices 16 to 1. The smallest value need not be the start, as slices begin at 8
// but wrap to 1.
TEST(GeneratorCatalogue, SettingsCycleThroughTheirRangeFromWhatThePanelFirstShows) {
  const struct {
    const char* name;
    std::vector<int> presses;  // the start, then press after press
  } cases[] = {
      {"squares", {3, 4, 5, 6, 3, 4}},
      {"isolines", {2, 3, 4, 5, 6, 2}},
      {"slice", {8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GeneratorSetting& s = GeneratorCatalogue::find(c.name)->setting;
    // The first value shown is the one after a press, not the start itself: squares start at 3 and
    // first show 4.
    EXPECT_EQ(GeneratorCatalogue::firstSetting(s), c.presses[1]);
    int value = s.start;
    for (int expected : c.presses) {
      // The value is checked before it advances, so the first round tests the start and each later
      // one the result of the press before it.
      EXPECT_EQ(value, expected);
      value = GeneratorCatalogue::nextSetting(s, value);
    }
  }
}

using Pos = std::pair<int, int>;

// Copies the coordinates in site order, so that comparing two vectors checks number, places and
// order at once. The site pointers of two engines could not be compared.
std::vector<Pos> positions(const Dizor& d) {
  std::vector<Pos> out;
  for (const Site* s : d.sites()) out.emplace_back(s->x, s->y);
  return out;
}

// Light squares on dark, so that every analysis finds edges and levels.
BitmapData checkerPicture(int w, int h) {
  BitmapData b = testing::makePicture(w, h, false, 0xFF202020);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Cells are 24 by 16 pixels. The subtraction takes the same amount from red, green and blue,
      // which gives the light cells a horizontal gradient. It is at most 47, and the smallest
      // channel is 0xA0 = 160, so no channel drops below 113 or borrows from its neighbour.
      if (((x / 24) + (y / 16)) % 2 == 0) b.setPixel32(x, y, 0xFFE0C0A0U - (x % 48) * 0x10101);
    }
  }
  return b;
}

// Two engines hold the same photo. One is driven by hand through clear, bounds, run and cap, the
// other by press(), each from the same seed. Equal sites then show that press() does the same
// steps in the same order with the same parameters.
TEST(GeneratorCatalogue, APressClearsRunsAndCapsWithTheParametersTheAppUses) {
  // Large enough that the line compositions' spacing, not the sites' own room, sets their grid.
  const BitmapData photo = checkerPicture(1024, 768);
  const struct {
    const char* name;
    // Handed to press(). The run beside it repeats the number as a literal, so both have to change
    // together: 12 for the slice stands for a threshold of 12.0 / 16 = 0.75.
    int setting;
    std::function<void(Dizor&)> run;
    std::function<std::string()> label;  // called after seeding, before the run
  } cases[] = {
      {"canny", 0, [](Dizor& d) { d.generatorCannyEdges(); }, [] { return "SHAPE DETECTION"; }},
      {"squares", 5, [](Dizor& d) { d.generatorCannyEdgesSquared(5); },
       [] { return "SQUARES\n5"; }},
      {"isolines", 4, [](Dizor& d) { d.generatorIsolines(4); }, [] { return "POSTERIZE\n4"; }},
      {"fractal", 0, [](Dizor& d) { d.generatorFractalDiv(); },
       [] { return "SPACE FRACTAL DIVISION"; }},
      {"slice", 12, [](Dizor& d) { d.generatorThresholdScan(12.0 / 16); },
       [] { return "LUMINOSITY SLICE\n12"; }},
      {"circles", 0,
       [](Dizor& d) {
         // Two named values fix the order of the draws, circles first and slices second. Drawn
         // inside the call's argument list, they could be evaluated in either order and would not
         // be comparable.
         const auto circles = static_cast<int>(16 + 16 * Random::next());
         const auto slices = static_cast<int>(64 + 64 * Random::next());
         d.generatorCompositionCircles(circles, slices);
       },
       [] { return "CIRCULAR RANDOM\nCOMPOSITION"; }},
      {"random", 0,
       [](Dizor& d) {
         d.generatorCompositionRandom(static_cast<uint32_t>(64 + 1024 * Random::next()));
       },
       [] { return "COMPLETELY RANDOM\nCOMPOSITION"; }},
      {"lines", 0,
       [](Dizor& d) {
         if (Random::next() > 0.5) {
           d.generatorCompositionLinesV(24, 72, 0, 0);
         } else {
           d.generatorCompositionLinesH(24, 72, 0, 0);
         }
       },
       [] {
         return Random::next() > 0.5 ? "VERTICAL LINE\nCOMPOSITION"
                                     : "HORIZONTAL LINE\nCOMPOSITION";
       }},
      {"lines-v", 0, [](Dizor& d) { d.generatorCompositionLinesV(24, 72, 0, 0); },
       [] { return "VERTICAL LINE\nCOMPOSITION"; }},
      {"lines-h", 0, [](Dizor& d) { d.generatorCompositionLinesH(24, 72, 0, 0); },
       [] { return "HORIZONTAL LINE\nCOMPOSITION"; }},
  };
  // Both engines are reused for all cases and seeds, so each run also starts with the sites of the
  // generator before it.
  Dizor expected;
  Dizor pressed;
  testing::eatAtScaleOne(expected, photo);
  testing::eatAtScaleOne(pressed, photo);
  for (uint64_t seed : {1U, 2U, 3U}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed);
      // The label is worked out under its own seeding and the seed is then set again. For "lines"
      // the label and the run thus both look at the first number of the sequence, and the words
      // name the direction that is really drawn.
      Random::seed(seed);
      const std::string label = c.label();
      Random::seed(seed);
      expected.clearSites();
      expected.addBounds();
      c.run(expected);
      expected.capSites(GeneratorCatalogue::SITE_CAP);
      // The next number after the run is a mark of how many were drawn: one draw more or less in
      // press() would give another value.
      const double afterRun = Random::next();
      // A stray site the press must clear away.
      pressed.addSite(7, 7);
      Random::seed(seed);
      EXPECT_EQ(GeneratorCatalogue::press(*GeneratorCatalogue::find(c.name), pressed, c.setting),
                label);
      // The press draws exactly what the run draws.
      EXPECT_EQ(Random::next(), afterRun);
      // Two empty engines would also compare equal, so this makes sure that there is something to
      // compare.
      EXPECT_GT(pressed.numSites(), 4U);
      EXPECT_EQ(positions(pressed), positions(expected));
    }
  }
}

TEST(GeneratorCatalogue, APressLeavesNoMoreThanTheCap) {
  const BitmapData photo = checkerPicture(240, 160);
  Dizor d;
  testing::eatAtScaleOne(d, photo);
  // A copy, so that replacing its run leaves the shared table as it is for the other tests.
  GeneratorKind dense = *GeneratorCatalogue::find("random");
  // Asks for four times the cap, so that the thinning in press() has work to do. The empty label
  // is of no interest here.
  dense.run = [](Dizor& e, int) -> std::string_view {
    e.generatorCompositionRandom(4 * GeneratorCatalogue::SITE_CAP);
    return {};
  };
  Random::seed(5);
  GeneratorCatalogue::press(dense, d, 0);
  // The thinning keeps just under the cap and brings back the border sites it dropped.
  EXPECT_LE(d.numSites(), GeneratorCatalogue::SITE_CAP + 4);
  // The lower bound matters as well: thinning that threw away far more than it had to would still
  // pass the check above.
  EXPECT_GE(d.numSites(), GeneratorCatalogue::SITE_CAP - 2);
}

}  // namespace
}  // namespace vexelon
