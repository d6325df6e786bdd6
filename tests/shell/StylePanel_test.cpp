/*
 * Drives the style panel on its own: the fixture owns the controls, binds them to the panel and
 * gives the engine a small picture. A step or press is picked up by render(), which applies it to
 * the engine, raises _dirty and refreshes the number and the icons. The tests repeat that cycle of
 * press, render and show, then check the panel's state, the label and what the controls display.
 */
#include "shell/StylePanel.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Dizor.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "support/EngineFixture.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

// The panel over controls of its own, as the artwork would give them.
class StylePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::eatAtScaleOne(_dizor, testing::makePicture(32, 24, false, 0xFF406080));
    _panel.bind({&_number, &_plus, &_minus, &_mix, &_mixIcon, &_outline, &_outlineIcon, &_dotIcon});
  }

  // What the shell's render does with the panel: apply, then show the number.
  RenderStyleOutcome render() {
    const RenderStyleOutcome out = _panel.apply(_dizor, _dirty);
    _panel.showNumber();
    EXPECT_EQ(_outlineIcon.currentFrame(), out.outlineIconFrame);
    EXPECT_EQ(_dotIcon.currentFrame(), out.dotIconFrame);
    // The outcome may carry no frame for the mix icon, so the icon is compared only when it does.
    if (out.mixIconFrame) {
      EXPECT_EQ(_mixIcon.currentFrame(), *out.mixIconFrame);
    }
    return out;
  }

  Dizor _dizor;
  StylePanel _panel;
  int _dirty = 0;
  TextField _number;
  MovieClip _plus, _minus, _mix, _outline;
  MovieClip _mixIcon{6}, _outlineIcon{16}, _dotIcon{2};
};

TEST_F(StylePanelTest, StepsWrapAroundTheStylesAndHideOnlyThePressedButton) {
  const struct {
    int step;
    const char* number;
    const char* name;
  } steps[] = {{-1, "27", "CONNECT THE DOTS"}, {+1, "1", "ZOZAZOVOVAD"}, {+1, "2", "SCHEMATIC"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.number);
    _panel.stepStyle(s.step);
    EXPECT_EQ(_plus.visible(), s.step < 0);
    EXPECT_EQ(_minus.visible(), s.step > 0);
    _panel.pressStyle();
    const RenderStyleOutcome out = render();
    _panel.showStyleButtons();
    EXPECT_TRUE(_plus.visible());
    EXPECT_TRUE(_minus.visible());
    EXPECT_EQ(_number.text(), s.number);
    EXPECT_EQ(_panel.renderStyleName(), s.name);
    EXPECT_EQ(out.label, out.renderStyleName);  // a style change announces its name
    EXPECT_EQ(_dirty, 1);
    // Cleared so that the 1 expected in the next pass can only come from that pass's own render.
    _dirty = 0;
  }
}

TEST_F(StylePanelTest, ModifiersCycleBackToNoneAndAStyleChangeClearsThem) {
  for (int press = 1; press <= RenderStyleCatalogue::NUM_MIX_MODIFIERS + 1; ++press) {
    _panel.hideMix();
    EXPECT_FALSE(_mix.visible());
    _panel.pressMix();
    render();
    _panel.showMix();
    EXPECT_TRUE(_mix.visible());
    EXPECT_EQ(_panel.state().renderMixMod, press % (RenderStyleCatalogue::NUM_MIX_MODIFIERS + 1));
    EXPECT_TRUE(_panel.state().renderMixModPressed);
  }
  for (int press = 1; press <= 3; ++press) {
    _panel.hideOutline();
    EXPECT_FALSE(_outline.visible());
    _panel.pressOutline();
    render();
    _panel.showOutline();
    EXPECT_TRUE(_outline.visible());
    EXPECT_EQ(_panel.state().renderOutlineMod, press);
    EXPECT_FALSE(_panel.state().renderMixModPressed);
  }
  _panel.pressMix();
  _panel.pressOutline();
  // No render has run since these two presses, yet the export already holds them: mix went from 0
  // to 1 and outline from 3 to 4.
  ExportStyle shown = _panel.exportStyle();
  EXPECT_EQ(shown.renderMixMod, 1);
  EXPECT_EQ(shown.renderOutlineMod, 4);

  _panel.stepStyle(+1);
  _panel.pressStyle();
  render();
  shown = _panel.exportStyle();
  EXPECT_EQ(shown.renderStyleName, "SCHEMATIC");
  EXPECT_EQ(shown.renderMixMod, 0);
  EXPECT_EQ(shown.renderOutlineMod, 0);
  EXPECT_FALSE(_panel.state().renderStylePressed);  // the render has read it
}

// A new photo goes back to the first style; the modifier and the press it follows stay.
TEST_F(StylePanelTest, ResetKeepsTheModifierPressedLast) {
  _panel.stepStyle(+1);
  _panel.pressStyle();
  render();
  _panel.pressOutline();
  render();
  _panel.resetStyle();
  const RenderStyleOutcome out = render();
  EXPECT_EQ(_number.text(), "1");
  EXPECT_EQ(_panel.renderStyleName(), "ZOZAZOVOVAD");
  EXPECT_EQ(_panel.state().renderOutlineMod, 1);
  // A reset is not a style press, so the label still names the outline modifier instead of
  // announcing the style.
  EXPECT_EQ(out.label, "NO LINES");
}

}  // namespace
}  // namespace vexelon
