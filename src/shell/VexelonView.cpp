// How the picture is looked at: fitted again by a double click or 0, zoomed by the keys, and
// compared with the photo while Space or the compare control is held.
#include <cmath>
#include <memory>

#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "shell/Vexelon.h"

namespace vexelon {

bool Vexelon::doubleClick(Event& e) {
  const bool close = _lastCanvasPressFrame >= 0 &&
                     _fcnt - _lastCanvasPressFrame <= DOUBLE_CLICK_FRAMES &&
                     std::hypot(e.stageX() - _lastCanvasPressX, e.stageY() - _lastCanvasPressY) <=
                         DOUBLE_CLICK_DISTANCE;
  // The first click's own commit may still wait; nothing else may.
  const bool waitsForTheFirst = _strokeCommitPending && _delayedFuncDelay > 0;
  const bool free =
      (!busy() || (waitsForTheFirst && _touchDelay == 0 && !_canvasEditor->pressed() &&
                   !comparing() && !_shareFlow.panelOpen())) &&
      !_canvasEditor->isGesture() && transformGesture().touchesCount() < 2 &&
      _uiState == UI_STATE_SHOW_ALL_COLLAPSED && _photoIntake->screen() == nullptr;
  if (!close || !free) {
    _lastCanvasPressFrame = _fcnt;
    _lastCanvasPressX = e.stageX();
    _lastCanvasPressY = e.stageY();
    _stepsBeforeLastPress = _history.made();
    return false;
  }
  e.stopPropagation();
  _lastCanvasPressFrame = -1;
  // A double click only fits: what its first click drew goes again.
  if (waitsForTheFirst) {
    clearDelayedFunc();
    (void)_dizor->restoreArtwork(_history.current());
    Random::restore(_renderRandom);
    triangulizeAndRender();
  } else if (_history.made() == _stepsBeforeLastPress + 1 && _history.canUndo() &&
             !_history.canRedo()) {
    stepHistory(true);
    _history.dropRedo();
    showHistoryControls();
  }
  resetCanvasTransform();
  return true;
}

void Vexelon::zoomByKey(double steps) {
  if (_canvasEditor->pressed() || _photoIntake->screen() != nullptr) return;
  // The wheel's steps, about the middle of the screen.
  transformGesture().wheel(fsw / 2, fsh / 2, steps);
}

void Vexelon::startCompare(CompareHold by) {
  if (comparing() || _uiInited == 0 || busy() || _dizor->originalScreenSizeBmd.empty()) return;
  _comparing = by;
  // The photo at the picture's size: the same zoom and pan.
  _canvas->setBitmapData(std::shared_ptr<BitmapData>(_dizor, &_dizor->originalScreenSizeBmd));
}

void Vexelon::endCompare(CompareHold by) {
  if (_comparing != by) return;
  _comparing = CompareHold::None;
  _canvas->setBitmapData(std::shared_ptr<BitmapData>(_dizor, &_dizor->bitmapData));
}

}  // namespace vexelon
