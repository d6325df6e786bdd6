// Undo and redo: the steps the edits record, the two controls beside the pen / gum toggle, the
// keys and the taps of several fingers that press them.
#include "engine/Dizor.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "shell/Vexelon.h"
#include "ui/Razarava.h"

namespace vexelon {

namespace {
// Between the pen / gum toggle and the redo control, in the artwork's pixels.
constexpr double GAP_TO_TOGGLE = 16;
constexpr int UNDO_FINGERS = 2;
constexpr int REDO_FINGERS = 3;
}  // namespace

StyleSnapshot Vexelon::styleSnapshot() const {
  return {_stylePanel.state(), _stylePanel.renderStyleName(), _previewQuality, _renderRandom};
}

void Vexelon::recordStep() {
  _history.record(*_dizor, styleSnapshot());
  showHistoryControls();
}

void Vexelon::onClickUndo(Event& e) {
  e.stopPropagation();
  // Dimmed: nothing to undo, and the press does nothing.
  if (!_history.canUndo() || canClick(e) == 0) return;
  stepHistory(true);
}

void Vexelon::onClickRedo(Event& e) {
  e.stopPropagation();
  if (!_history.canRedo() || canClick(e) == 0) return;
  stepHistory(false);
}

void Vexelon::stepHistory(bool back) {
  clearMouseRecord();
  const StyleSnapshot& s = back ? _history.undo(*_dizor) : _history.redo(*_dizor);
  _stylePanel.restore(s.state, s.name, *_dizor);
  _previewQuality = s.previewQuality;
  // The same random numbers as the render that first drew this state: the same picture.
  Random::restore(s.random);
  _shareFlow.markDirty();
  // A stroke under way goes on from the store as it now is.
  if (_liveStroke.following()) _liveStroke.begin(*_dizor);
  triangulizeAndRender();
  showHistoryControls();
}

void Vexelon::showHistoryControls() {
  if (_bUndo == nullptr) return;
  _bUndo->setAlpha(_history.canUndo() ? 1 : DIMMED_ALPHA);
  _bRedo->setAlpha(_history.canRedo() ? 1 : DIMMED_ALPHA);
  _bCompare->setAlpha(_uiInited != 0 ? 1 : DIMMED_ALPHA);
}

void Vexelon::placeHistoryControls() {
  if (!bUndoRedo) return;
  // Its size, its place and its fading are the toggle's, so it moves with the interface states.
  const double scale = bPenToggle->scaleX();
  const double gap = GAP_TO_TOGGLE * scale;
  bUndoRedo->setScale(scale);
  // To its left; on a screen too narrow for that beside the style button, above it.
  const double left = shownPosition(Slot::PenToggle).x - bPenToggle->width() - gap;
  const bool besideFits = left - bUndoRedo->width() >= _marginX + bRenderStyles->width() + gap;
  if (besideFits) {
    bUndoRedo->setPosition(bPenToggle->x() - bPenToggle->width() - gap, bPenToggle->y());
  } else {
    bUndoRedo->setPosition(bPenToggle->x(), bPenToggle->y() - bPenToggle->height() - gap);
  }
  bUndoRedo->setAlpha(bPenToggle->alpha());
  bUndoRedo->setVisible(bPenToggle->visible());
}

void Vexelon::onMultiFingerTap(int fingers) {
  if (stage() == nullptr || _photoIntake->screen() != nullptr) return;
  if (fingers == UNDO_FINGERS) pressByKey(*_bUndo);
  if (fingers == REDO_FINGERS) pressByKey(*_bRedo);
}

}  // namespace vexelon
