/*
 * Keeps the chosen render style, its two modifier counts and flags for which kind was pressed
 * last, and mirrors them in the panel's controls. A press hides its button, and the delayed change
 * sets the flags; apply then passes the state to the catalogue and shows the icon frames it
 * returns. The controls must be bound before any call that shows or hides them.
 */
#include "shell/StylePanel.h"

#include <string>

#include "engine/Dizor.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"

namespace vexelon {

void StylePanel::stepStyle(int step) {
  _state.renderStyle += step;
  (step > 0 ? _controls.plus : _controls.minus)->setVisible(false);
}

void StylePanel::hideMix() {
  _controls.mix->setVisible(false);
}

void StylePanel::hideOutline() {
  _controls.outline->setVisible(false);
}

// A new base style starts without modifiers.
void StylePanel::pressStyle() {
  _state.renderMixMod = 0;
  _state.renderOutlineMod = 0;
  _state.renderMixModPressed = false;
  _state.renderOutlineModPressed = false;
  _state.renderStylePressed = true;
}

// Of the three pressed flags just this one stays set, and the outline count is kept.
void StylePanel::pressMix() {
  _state.renderMixModPressed = true;
  _state.renderOutlineModPressed = false;
  _state.renderStylePressed = false;
  _state.renderMixMod += 1;
  // Zero is no modifier, so the top value itself is still valid: with 3 modifiers the presses give
  // 1, 2, 3, then 0.
  if (_state.renderMixMod > RenderStyleCatalogue::NUM_MIX_MODIFIERS) _state.renderMixMod = 0;
}

void StylePanel::pressOutline() {
  _state.renderOutlineModPressed = true;
  _state.renderMixModPressed = false;
  _state.renderStylePressed = false;
  _state.renderOutlineMod += 1;
  if (_state.renderOutlineMod > RenderStyleCatalogue::NUM_OUTLINE_MODIFIERS) {
    _state.renderOutlineMod = 0;
  }
}

void StylePanel::showStyleButtons() {
  _controls.plus->setVisible(true);
  _controls.minus->setVisible(true);
}

void StylePanel::showMix() {
  _controls.mix->setVisible(true);
}

void StylePanel::showOutline() {
  _controls.outline->setVisible(true);
}

RenderStyleOutcome StylePanel::apply(Dizor& dizor, int& finalRenderDirty) {
  RenderStyleOutcome out = RenderStyleCatalogue::apply(_state, dizor, finalRenderDirty);
  _renderStyleName = out.renderStyleName;
  _controls.outlineIcon->gotoAndStop(out.outlineIconFrame);
  _controls.dotIcon->gotoAndStop(out.dotIconFrame);
  // Without a frame the mix icon stays as it was.
  if (out.mixIconFrame) _controls.mixIcon->gotoAndStop(*out.mixIconFrame);
  return out;
}

void StylePanel::restore(const RenderStyleState& state, const std::string& name,
                         const Dizor& dizor) {
  _state = state;
  _renderStyleName = name;
  // Frames count from 1, so line style 0 shows frame 1.
  _controls.outlineIcon->gotoAndStop(static_cast<int>(dizor.renderLineStyle) + 1);
  _controls.dotIcon->gotoAndStop(dizor.renderShowDots + 1);
  if (const std::optional<int> mix = RenderStyleCatalogue::mixIconFrame(dizor)) {
    _controls.mixIcon->gotoAndStop(*mix);
  }
  showNumber();
}

// The user counts the styles from 1.
void StylePanel::showNumber() {
  _controls.number->setText(std::to_string(_state.renderStyle + 1));
}

ExportStyle StylePanel::exportStyle() const {
  // The name dates from the last apply or restore, while the counts are read as they stand now.
  return {_renderStyleName, _state.renderMixMod, _state.renderOutlineMod};
}

}  // namespace vexelon
