/*
 * Presses the generator panel's buttons in a running shell and checks what each run leaves behind:
 * sites in the engine, a number in the button's field and a tooltip. A press hides its button,
 * shows the activity indicator and leaves the run pending; four frames later the sites are placed
 * and the controls come back. openPanel() brings the shell to where a button can be pressed, and
 * run() presses one and waits until the next press can be taken.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Random.h"
#include "support/ConsoleOn.h"
#include "support/ShellHarness.h"
#include "ui/ActivityIndicator.h"

namespace vexelon::testing {
namespace {

class VexelonGenerators : public ShellTest {
 protected:
  void openPanel(int w = 640, int h = 480) {
    launchEditor(w, h);
    press(*_app->bGenerator);
    _stage->pointerUp(0, 0);
    frames(32);
    waitIdle();
  }
  // Presses are refused while either counter is running, so this comes before each new one. Call
  // it only once a photo is in: before the first photo the delayed function's counter does not
  // move, and the loop would not end if one were pending.
  void waitIdle() {
    while (access().touchDelay() != 0 || access().delayedFuncDelay() != 0) frames(1);
  }
  MovieClip& button(const char* name) { return *_app->bGeneratorPanel->getChild<MovieClip>(name); }
  std::string field(const char* name) { return button(name).getChild<TextField>("tf")->text(); }
  // Presses the button and waits for its run and its label.
  void run(const char* name) {
    press(button(name));
    _stage->pointerUp(0, 0);
    // Four frames let the pending run happen; the tooltip's text needs TEXT_DELAY_FRAMES more
    // before it can be read.
    frames(4 + ToolTipModule::TEXT_DELAY_FRAMES);
    waitIdle();
  }
};

TEST_F(VexelonGenerators, PressesCycleTheirSettingsAndThePanelShowsTheLastUsed) {
  Random::seed(7);
  openPanel();
  EXPECT_EQ(field("bm_canny_squares"), "3");
  EXPECT_EQ(field("bm_isolines"), "2");
  EXPECT_EQ(field("bm_thresholdscan"), "8");
  EXPECT_EQ(field("b_density"), "100");
  // Each list starts one step past the number the panel opens with and goes on past the wrap.
  // Isolines, for example, opens at 2, climbs from 3 to 6, returns to 2 and ends on 3; density
  // falls by tens from 100 to 10 and then returns to 100.
  const struct {
    const char* button;
    const char* label;
    int style;
    std::vector<std::string> values;
  } cycles[] = {
      {"bm_canny_squares", "SQUARES\n", 2, {"4", "5", "6", "3", "4"}},
      {"bm_isolines", "POSTERIZE\n", 2, {"3", "4", "5", "6", "2", "3"}},
      {"bm_thresholdscan",
       "LUMINOSITY SLICE\n",
       2,
       {"9", "10", "11", "12", "13", "14", "15", "16", "1", "2"}},
      {"b_density", "", 7, {"90", "80", "70", "60", "50", "40", "30", "20", "10", "100", "90"}},
  };
  for (const auto& c : cycles) {
    for (const std::string& v : c.values) {
      SCOPED_TRACE(std::string(c.button) + " " + v);
      run(c.button);
      const bool density = c.style == 7;
      EXPECT_EQ(tooltipText(), density ? v + "%" : c.label + v);
      EXPECT_EQ(tooltipStyle(), c.style);
      EXPECT_EQ(field(c.button), v);
    }
  }
  EXPECT_NEAR(access().generatorPanel().density(), 0.9, 1e-12);
}

TEST_F(VexelonGenerators, ARunKeepsTheBorderAndDiscardsHandDrawnSites) {
  Random::seed(3);
  openPanel();
  Dizor& d = _app->dizor();
  ASSERT_EQ(d.boundsType, 1);
  // Odd spots, which no mapped site can take.
  const std::set<std::pair<int, int>> drawn = {{101, 101}, {301, 201}, {501, 301}};
  for (const auto& [x, y] : drawn) d.addSite(x, y);
  const struct {
    const char* button;
    const char* label;
  } runs[] = {
      {"bm_canny_edges", "SHAPE DETECTION"},
      {"bm_fractaldiv", "SPACE FRACTAL DIVISION"},
      {"bm_composition_circles", "CIRCULAR RANDOM\nCOMPOSITION"},
      {"bm_composition_random", "COMPLETELY RANDOM\nCOMPOSITION"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.button);
    run("b_density");  // leaves the density at 90 %
    ASSERT_EQ(field("b_density"), "90");
    // Added again after the density press, which thins sites, so that all three are there for the
    // run to discard.
    for (const auto& [x, y] : drawn) d.addSite(x, y);
    run(r.button);
    EXPECT_EQ(tooltipText(), r.label);
    std::set<std::pair<int, int>> spots;
    for (const Site* s : d.sites()) spots.insert({s->x, s->y});
    for (const auto& corner : {std::pair{0, 0}, {639, 479}, {639, 0}, {0, 479}}) {
      EXPECT_TRUE(spots.count(corner)) << corner.first << "," << corner.second;
    }
    // Finding the prefix at position 0 leaves out both composition buttons, so only the shape
    // detection and fractal division runs are checked for the odd spots.
    if (std::string(r.button).rfind("bm_composition", 0) != 0) {
      for (const auto& spot : drawn) EXPECT_FALSE(spots.count(spot));
    }
    // Every other generator sets the density back: the next density press thins to 90 %.
    EXPECT_EQ(field("b_density"), "100");
  }
  const uint32_t full = d.numSites();
  run("b_density");
  EXPECT_EQ(tooltipText(), "90%");
  EXPECT_LT(d.numSites(), full);
}

TEST_F(VexelonGenerators, TheRunWaitsFourFramesBehindTheIndicatorWithItsButtonHidden) {
  openPanel();
  MovieClip& lines = button("bm_composition_lines");
  press(lines);
  EXPECT_FALSE(lines.visible());
  EXPECT_TRUE(_app->activityIndicator0->visible());
  EXPECT_FALSE(tooltipShown());
  // A second press, on any button, is refused while the run is pending.
  press(button("bm_canny_edges"));
  // An accepted press would have hidden this button, so its being visible shows the refusal.
  EXPECT_TRUE(button("bm_canny_edges").visible());
  frames(3);
  EXPECT_EQ(_app->dizor().numSites(), 0u);
  frames(1);
  EXPECT_GT(_app->dizor().numSites(), 100u);
  EXPECT_TRUE(lines.visible());
  EXPECT_FALSE(_app->activityIndicator0->visible());
  EXPECT_EQ(_app->uiState(), 2);  // the panel stays open
  frames(2);
  // No seed is set in this test, so either direction may come up and both labels are accepted.
  EXPECT_TRUE(tooltipText() == "VERTICAL LINE\nCOMPOSITION" ||
              tooltipText() == "HORIZONTAL LINE\nCOMPOSITION")
      << tooltipText();
}

TEST_F(VexelonGenerators, ARunIsCappedAtMaxSites) {
  // Noise on a large screen: edges everywhere, far more candidates than the cap.
  launch(1600, 1200);
  runTo(INTERACTIVE_FRAME);
  Random::seed(11);
  BitmapData noise = makePicture(800, 600, false, 0xFF000000);
  // Blocks of 8 pixels make a grid of 100 × 75, so 7500 blocks, of which about half turn white.
  for (int y = 0; y < 600; y += 8) {
    for (int x = 0; x < 800; x += 8) {
      if (Random::next() < 0.5) noise.fillRect({x, y, 8, 8}, 0xFFFFFFFF);
    }
  }
  ASSERT_TRUE(_app->takePhoto(std::move(noise)).ok());
  frames(48);
  press(*_app->bGenerator);
  frames(32);
  waitIdle();
  run("bm_canny_edges");
  // Thinned to just under the cap, then the corners the thinning dropped come back.
  EXPECT_NEAR(_app->dizor().numSites(), Vexelon::MAX_SITES, 4);
}

TEST_F(VexelonGenerators, AnUnknownTargetOnlyWritesTheDebugLine) {
  openPanel();
  // This site is a marker: a run would discard it and place its own, so a count still at 1 in the
  // end shows that nothing ran.
  _app->dizor().addSite(10, 10);
  // A stray part inside a button becomes the press's target.
  auto stray = std::make_shared<MovieClip>();
  stray->setName("stray");
  button("bm_canny_edges").addChild(stray);
  const ConsoleOn on;
  ::testing::internal::CaptureStderr();
  // Sent to the stray itself, so the event's target is a name the panel does not know, although
  // the stray sits inside a real button.
  stray->dispatchEvent(Event::pointer(Event::MOUSE_DOWN, 0, 0));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("ERROR !!! unknown generator selected !!! targetMC:stray"), std::string::npos)
      << log;
  EXPECT_FALSE(_app->activityIndicator0->visible());
  EXPECT_EQ(access().delayedFuncDelay(), 0);
  EXPECT_TRUE(button("bm_canny_edges").visible());
  // Twice the four frames a pending run would wait.
  frames(8);
  EXPECT_EQ(_app->dizor().numSites(), 1u);
}

}  // namespace
}  // namespace vexelon::testing
