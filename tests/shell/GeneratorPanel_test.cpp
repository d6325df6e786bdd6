// The generator panel's own state, driven without the shell: which button a press lands on, the
// settings and the density a run steps, and what the panel's fields then show.
#include "shell/GeneratorPanel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "platform/display/MovieClip.h"
#include "support/EngineFixture.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

// Puts the button and text pairs into a map so that tests compare them whatever order fieldTexts
// gives them in. Should a button come twice, emplace keeps its first text.
std::map<std::string, std::string> fields(const GeneratorPanel& panel) {
  std::map<std::string, std::string> out;
  for (const auto& [button, text] : panel.fieldTexts()) out.emplace(button, text);
  return out;
}

class GeneratorPanelOnAPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    BitmapData photo = testing::makePicture(160, 120, false, 0xFF303030);
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        // A checkerboard of 20 by 15 cells gives the generators edges and two brightness levels to
        // work on. Pixel (0,0) sums to 0 and is light, (20,0) sums to 1 and stays dark, (20,15)
        // sums to 2 and is light again.
        if ((x / 20 + y / 15) % 2 == 0) photo.setPixel32(x, y, 0xFFD0B090);
      }
    }
    testing::eatAtScaleOne(d, photo);
    panel.reset();
  }
  GeneratorPanel::Announcement press(const char* name) {
    // The density has no name of the CLI's.
    const GeneratorKind* kind = std::string(name) == "density"
                                    ? GeneratorCatalogue::byType(GeneratorCatalogue::DENSITY_TYPE)
                                    : GeneratorCatalogue::find(name);
    // The kind is dereferenced unchecked, so a test may pass only "density" or a name the
    // catalogue finds. Selecting comes first because run takes no kind and works on the selected
    // one.
    panel.select(*kind);
    GeneratorPanel::Announcement said = panel.run(d);
    // As the shell does after every run: the density step thins a triangulated set.
    d.triangulize();
    return said;
  }
  Dizor d;
  GeneratorPanel panel;
};

TEST_F(GeneratorPanelOnAPicture, ARunStepsItsSettingFirstAndTheFieldsShowTheValueUsed) {
  using Fields = std::map<std::string, std::string>;
  // These are the values after reset and before any press. A run steps before it draws, so the
  // first squares press below says 4, not 3.
  EXPECT_EQ(fields(panel), (Fields{{"bm_canny_squares", "3"},
                                   {"bm_isolines", "2"},
                                   {"bm_thresholdscan", "8"},
                                   {"b_density", "100"}}));
  // The frame goes with the shape of the label: 2 for the labels of two lines, 1 for those of one.
  // The four squares presses walk 4, 5, 6 and back to 3, with other kinds in between to show that
  // each setting keeps its own place.
  const struct {
    const char* name;
    const char* label;
    int frame;
  } presses[] = {
      {"squares", "SQUARES\n4", 2},
      {"squares", "SQUARES\n5", 2},
      {"isolines", "POSTERIZE\n3", 2},
      {"slice", "LUMINOSITY SLICE\n9", 2},
      {"canny", "SHAPE DETECTION", 1},
      {"fractal", "SPACE FRACTAL DIVISION", 1},
      {"squares", "SQUARES\n6", 2},
      {"squares", "SQUARES\n3", 2},
      {"random", "COMPLETELY RANDOM\nCOMPOSITION", 2},
  };
  Random::seed(11);
  for (const auto& p : presses) {
    SCOPED_TRACE(p.label);
    const GeneratorPanel::Announcement said = press(p.name);
    EXPECT_EQ(said.label, p.label);
    EXPECT_EQ(said.bannerFrame, p.frame);
    EXPECT_GT(d.numSites(), 4U);
  }
  // Squares is back at 3 after its wrap, while isolines and the slice took one step each, from 2
  // to 3 and from 8 to 9.
  EXPECT_EQ(fields(panel), (Fields{{"bm_canny_squares", "3"},
                                   {"bm_isolines", "3"},
                                   {"bm_thresholdscan", "9"},
                                   {"b_density", "100"}}));
  EXPECT_EQ(panel.setting(GeneratorCatalogue::find("squares")->type), 3);
  panel.reset();
  EXPECT_EQ(fields(panel).at("bm_isolines"), "2");
  // Reset put the value back to 2, so this press gives 3 again instead of going on to 4.
  EXPECT_EQ(press("isolines").label, "POSTERIZE\n3");
}

TEST_F(GeneratorPanelOnAPicture, DensityStepsThinTheSetUntilANewGeneratorRunRestoresIt) {
  Random::seed(3);
  press("random");
  // The count at full density, against which each thinned set is measured.
  const uint32_t whole = d.numSites();
  // Ten presses make one full round, down by ten from 90 to 10 and then back to 100.
  const char* const percents[] = {"90", "80", "70", "60", "50", "40", "30", "20", "10", "100"};
  for (const char* percent : percents) {
    SCOPED_TRACE(percent);
    const GeneratorPanel::Announcement said = press("density");
    EXPECT_EQ(said.label, std::string(percent) + "%");
    EXPECT_EQ(said.bannerFrame, 7);
    EXPECT_EQ(fields(panel).at("b_density"), percent);
    if (std::string(percent) != "100") {
      EXPECT_LT(d.numSites(), whole);
    }
  }
  // The count has to come back exactly, so thinning must not lose the sites it leaves out.
  EXPECT_EQ(d.numSites(), whole);
  press("density");
  press("density");
  ASSERT_EQ(fields(panel).at("b_density"), "80");
  // The density stands at 80 here. A run of another generator must bring it back to full, seen
  // both as the fraction 1 and as the text 100.
  press("fractal");
  EXPECT_DOUBLE_EQ(panel.density(), 1);
  EXPECT_EQ(fields(panel).at("b_density"), "100");
}

TEST(GeneratorPanel, AButtonIsFoundOnlyAmongThePanelsOwnChildren) {
  MovieClip panel;
  std::map<std::string, MovieClip*> buttons;
  for (const GeneratorKind& k : GeneratorCatalogue::kinds()) {
    // A kind without a button has nothing to be pressed, so it gets no clip.
    if (k.button.empty()) continue;
    auto button = std::make_shared<MovieClip>();
    button->setName(std::string(k.button));
    buttons.emplace(k.button, button.get());
    // The map holds plain pointers, which stay good only because the panel keeps its children
    // alive.
    panel.addChild(button);
  }
  for (const auto& [name, button] : buttons) {
    const GeneratorKind* k = GeneratorPanel::buttonFor(panel, button);
    ASSERT_NE(k, nullptr) << name;
    EXPECT_EQ(k->button, name);
  }
  // A part inside a button, a button of the same name elsewhere, and nothing at all.
  auto inner = std::make_shared<MovieClip>();
  inner->setName("tf");
  buttons.at("bm_isolines")->addChild(inner);
  MovieClip elsewhere;
  // This clip has the name of a real button but not the panel as its parent, so a lookup by name
  // alone would wrongly accept it.
  elsewhere.setName("bm_isolines");
  EXPECT_EQ(GeneratorPanel::buttonFor(panel, inner.get()), nullptr);
  EXPECT_EQ(GeneratorPanel::buttonFor(panel, &elsewhere), nullptr);
  EXPECT_EQ(GeneratorPanel::buttonFor(panel, nullptr), nullptr);
  EXPECT_EQ(GeneratorPanel::buttonFor(panel, &panel), nullptr);
}

}  // namespace
}  // namespace vexelon
