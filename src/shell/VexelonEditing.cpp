// The shell's side of editing on the canvas: the editor's calls on it, and the commands the
// shell keeps by name, handed to the editor.
#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/tween/TweenEngine.h"
#include "renderers/FinalRender.h"
#include "shell/CanvasEditor.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"

namespace vexelon {

namespace {
constexpr double SHARE_FADE_SECONDS = 0.5;
// Fewer sites make no triangle: nothing worth sharing yet.
constexpr uint32_t SHAREABLE_MIN_SITES = 3;
}  // namespace

void Vexelon::onMouseDown(Event& e) {
  if (doubleClick(e)) return;
  _canvasEditor->onMouseDown(e);
}

void Vexelon::onMouseUp(Event& e) {
  // A press held on the compare control ends wherever the finger lifts.
  endCompare(CompareHold::Press);
  _canvasEditor->onMouseUp(e);
}

void Vexelon::onClickPenToggle(Event& e) {
  _canvasEditor->onClickPenToggle(e);
}

void Vexelon::storeMouseDot(int ox, int oy) {
  _canvasEditor->storeMouseDot(ox, oy);
}

void Vexelon::clearMouseRecord() {
  _canvasEditor->clearMouseRecord();
}

void Vexelon::resetCanvasTransform() {
  _canvasEditor->resetCanvasTransform();
}

void Vexelon::showPen() {
  _canvasEditor->showPen();
}

void Vexelon::stopPenGumIconAnimationLoop() {
  _canvasEditor->stopPenGumIconAnimationLoop();
}

void Vexelon::stepShowPen() {
  _canvasEditor->stepShowPen();
}

void Vexelon::stepShowGum() {
  _canvasEditor->stepShowGum();
}

void Vexelon::onTransformGestureBegan(const TransformGestureEvent& e) {
  _canvasEditor->onTransformGestureBegan(e);
}

void Vexelon::onTransformGestureChanged(const TransformGestureEvent& e) {
  _canvasEditor->onTransformGestureChanged(e);
}

void Vexelon::onTransformGestureEnded(const TransformGestureEvent& e) {
  _canvasEditor->onTransformGestureEnded(e);
}

void Vexelon::triangulizeAndRender() {
  _dizor->triangulize();
  const double shareAlpha = _dizor->numSites() >= SHAREABLE_MIN_SITES ? 1 : 0.5;
  _engine.to(*bShare, SHARE_FADE_SECONDS, {{TweenProperty::Alpha, shareAlpha}});
  renderPreview();
}

void Vexelon::renderPreview() {
  _renderRandom = Random::state();
  // A preview that cannot be drawn keeps its background; the next change draws it again.
  const double start = _liveStroke.clock()();
  (void)previewRender(*_dizor, _dizor->bitmapData, _dizor->originalScreenSizeBmd, _previewQuality);
  _liveStroke.rendered(_liveStroke.clock()() - start);
  _canvas->invalidate();
}

bool Vexelon::ignoresRelease() const {
  return _shareFlow.panelOpen() || activityIndicator->visible() || activityIndicator0->visible() ||
         _touchDelay != 0 || _delayedFuncDelay > 0;
}

bool Vexelon::closesPanel() {
  if (_uiState == UI_STATE_SHOW_ALL_COLLAPSED) return false;
  setUIState(UI_STATE_SHOW_ALL_COLLAPSED);
  return true;
}

void Vexelon::strokeBegins() {
  resetClearConfirmState();
  _liveStroke.begin(*_dizor);
}

void Vexelon::commitStroke(int frames) {
  // What the stroke showed stays until the commit draws the same picture.
  _liveStroke.end();
  storeDelayedFunc(
      [this] {
        _strokeCommitPending = false;
        triangulizeAndRender();
        recordStep();
      },
      frames);
  _strokeCommitPending = true;
}

void Vexelon::strokeMoved(const std::vector<Dot>& trail, bool gum) {
  BitmapData& shown = _dizor->bitmapData;
  const bool drawn = _liveStroke.follow(*_dizor, trail, gum, [&] {
    return previewRender(*_dizor, shown, _dizor->originalScreenSizeBmd, _previewQuality);
  });
  if (drawn) _canvasEditor->redrawMarks(_liveStroke.trial().removed);
}

void Vexelon::strokeDropped() {
  // The picture shown was a stroke that will not be: the store's own again.
  const bool shown = _liveStroke.showing();
  _liveStroke.end();
  if (shown) triangulizeAndRender();
}

bool Vexelon::canvasCovered() const {
  return _photoIntake->screen() != nullptr;
}

bool Vexelon::acceptsClick(Event& e) {
  return canClick(e) != 0;
}

}  // namespace vexelon
