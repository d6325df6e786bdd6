// Touch editing on the canvas: what the shell's other parts rely on. Strokes, cursors and the
// two-finger transform are still to come; their places are marked.
#include <cmath>

#include "Dizor.h"
#include "Vexelon.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/tween/TweenEngine.h"
#include "ui/ActivityIndicator.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {
constexpr int PEN_FRAME = 1;
constexpr int GUM_FRAME = 65;
// Each step covers this share of the way left, so the icon eases towards its end.
constexpr double TOGGLE_STEP = 0.15;
constexpr int TOOLTIP_PEN = 3;
constexpr int TOOLTIP_GUM = 4;
constexpr double TOOL_TOOLTIP_SECONDS = 0.25;
constexpr double SHARE_FADE_SECONDS = 0.5;
// Fewer sites make no triangle: nothing worth sharing yet.
constexpr uint32_t SHAREABLE_MIN_SITES = 3;
}  // namespace

void Vexelon::onMouseDown(Event& e) {
  // 1–2. (The recogniser's two-touch test joins these with the two-finger transform.)
  e.stopPropagation();
  if (_isGesture || busy()) return;
  // 3–4. A press while a panel is open only closes it.
  _penPressed = 1;
  if (_uiState != UI_STATE_SHOW_ALL_COLLAPSED) {
    setUIState(UI_STATE_SHOW_ALL_COLLAPSED);
    _penPressed = 0;
    return;
  }
  // 5–6.
  resetClearConfirmState();
  _toolTipModule->hide();
  clearMouseRecord();
  // 7. The site markers of the stroke come with strokes.
}

void Vexelon::onMouseUp(Event& e) {
  // 1–3.
  e.stopPropagation();
  if (_sharePanelOpen != 0 || activityIndicator->visible() || activityIndicator0->visible()) {
    return;
  }
  if (_penPressed == 0 || _touchDelay != 0 || _delayedFuncDelay > 0) return;
  _penPressed = 0;
  // 4–8. The stroke's commit comes with strokes.
}

void Vexelon::onClickPenToggle(Event& e) {
  if (canClick(e) == 0) return;
  _isGum ^= 1;
  // The cursors' placement comes with strokes.
  if (_isGum != 0) {
    _dizor->addUIRedDots();
    _canvas->invalidate();
    _toolTipModule->show("GUM", TOOLTIP_GUM, TOOL_TOOLTIP_SECONDS);
  } else {
    _dizor->addUIWhiteDots();
    _canvas->invalidate();
    _toolTipModule->show("PEN", TOOLTIP_PEN, TOOL_TOOLTIP_SECONDS);
  }
}

void Vexelon::stepTrail() {
  // The finger's trail: fading the controls, recording dots, moving the cursor. To come with
  // strokes.
}

void Vexelon::stepRecovery() {
  // Restoring the controls' opacity and fading the cursors out. To come with strokes.
}

void Vexelon::clearMouseRecord() {
  // The stroke record comes with strokes; until then there is never a stroke to empty.
}

void Vexelon::triangulizeAndRender() {
  _dizor->triangulize();
  const double shareAlpha = _dizor->numSites() >= SHAREABLE_MIN_SITES ? 1 : 0.5;
  _engine.to(*bShare, SHARE_FADE_SECONDS, {{TweenProperty::Alpha, shareAlpha}});
  _dizor->render(_dizor->bitmapData, _dizor->originalScreenSizeBmd, _previewQuality, 1);
  _canvas->invalidate();
}

void Vexelon::resetCanvasTransform() {
  _canvas->setScale(1);
  _canvas->setPosition((fsw - _canvas->width()) / 2, (fsh - _canvas->height()) / 2);
  // The gum cursor's scale goes back to 1 here once there is a cursor.
}

void Vexelon::showPen() {
  bPenToggle->gotoAndStop(PEN_FRAME);
}

void Vexelon::stopPenGumIconAnimationLoop() {
  bPenToggle->gotoAndStop(PEN_FRAME);
}

void Vexelon::stepShowGum() {
  if (bPenToggle->currentFrame() >= GUM_FRAME) return;
  _bPenToggleFrame += (GUM_FRAME - _bPenToggleFrame) * TOGGLE_STEP;
  bPenToggle->gotoAndStop(static_cast<int>(std::floor(_bPenToggleFrame)));
}

void Vexelon::stepShowPen() {
  if (bPenToggle->currentFrame() <= PEN_FRAME) return;
  _bPenToggleFrame += (PEN_FRAME - _bPenToggleFrame) * TOGGLE_STEP;
  bPenToggle->gotoAndStop(static_cast<int>(std::floor(_bPenToggleFrame)));
}

}  // namespace vexelon
