// The frame loop and the one-slot delayed function.
#include "engine/Dizor.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "shell/Vexelon.h"
#include "ui/Razarava.h"

namespace vexelon {

namespace {
// Frames between a deferred call's store and its run: enough for the activity indicator and
// the hidden button to reach the screen before the work holds the thread.
constexpr int DELAYED_FUNC_FRAMES = 4;
// Frame 511, then every 1024 frames.
constexpr int FULL_SCREEN_MASK = 1023;
constexpr int FULL_SCREEN_PHASE = 511;
}  // namespace

void Vexelon::delayFunc(std::function<void()> callBack) {
  storeDelayedFunc(std::move(callBack), DELAYED_FUNC_FRAMES);
}

void Vexelon::storeDelayedFunc(std::function<void()> callBack, int frames) {
  _delayedFunc = std::move(callBack);
  _delayedFuncDelay = frames;
  _strokeCommitPending = false;
}

void Vexelon::clearDelayedFunc() {
  _delayedFunc = nullptr;
  _delayedFuncDelay = 0;
  _strokeCommitPending = false;
}

void Vexelon::oef() {
  // The trail step works with the count as the frame found it.
  const uint32_t sitesAtStart = _dizor->numSites();

  // The delayed call leaves its slot before it runs, so that it may fill the slot again.
  if (_delayedFunc) {
    if (--_delayedFuncDelay == 0) {
      std::function<void()> f = std::move(_delayedFunc);
      _delayedFunc = nullptr;
      f();
      clearDelayedFunc();
    }
  }

  if (_touchDelay != 0) --_touchDelay;

  // Full screen is asked for again now and then, in case the desktop dropped it.
  ++_fcnt;
  if ((_fcnt & FULL_SCREEN_MASK) == FULL_SCREEN_PHASE && stage() != nullptr) {
    Razarava::removeIOSStatusBar(*stage());
  }

  // Sites added or taken away since the last frame leave the full-size picture out of date.
  const uint32_t numSites = _dizor->numSites();
  if (numSites != _numSites0) {
    _numSites0 = numSites;
    _shareFlow.markDirty();
  }

  // An armed clear button runs out; once it has, the button is back at rest.
  if (_clearConfirmTimeOut != 0) {
    --_clearConfirmTimeOut;
  } else if (_clearBg->currentFrame() > 1) {
    _clearBg->gotoAndStop(1);
    Razarava::uploadToGPU(bClear.get());
  }

  // The toggle's icon follows the tool; one finger with the pen down draws, otherwise the
  // controls and cursors come back.
  _canvasEditor->step(sitesAtStart);

  // Each border type's segment of the clear button's animation ends on a frame 8k + 1.
  if (bClear->isPlaying() && (bClear->currentFrame() & 7) == 1) {
    bClear->stop();
    Razarava::uploadToGPU(bClear.get());
  }

  _shareFlow.stepSaved(*this);
  stepSaveAs();
}

}  // namespace vexelon
