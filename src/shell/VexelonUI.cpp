// Interface states, the button guard, the panels, the clear button and the editor's restart.
#include <string>

#include "engine/Dizor.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Razarava.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {
// 4 s at 64 frames per second.
constexpr int CLEAR_CONFIRM_FRAMES = 256;
// The clear button arms instead of clearing above the most border sites there can be.
constexpr uint32_t CLEAR_AT_ONCE_MAX_SITES = 8;
// Above this many sites a style change takes long enough to show the indicator.
constexpr uint32_t RENDER_ACTIVITY_MIN_SITES = 500;
constexpr double RESIZE_AFTER_RESTART = 2;

// Tooltip styles: frames of the ToolTip artwork.
constexpr int TOOLTIP_PANEL = 5;
constexpr int TOOLTIP_CLEAR = 6;

constexpr const char* BORDER_NAMES[] = {"NO BORDER", "BORDER : 4 POINTS", "BORDER : 8 POINTS"};
}  // namespace

void Vexelon::setUIState(int state) {
  if (state == _uiState) return;
  _uiState = state;
  for (const Slot slot : {Slot::GeneratorPanel, Slot::Generator, Slot::StylePanel,
                          Slot::StyleButton, Slot::PenToggle, Slot::TopLeft}) {
    moveSlot(slot, shows(state, slot));
  }
}

void Vexelon::moveSlot(Slot slot, bool shown) {
  Point to = shown ? shownPosition(slot) : hiddenPosition(slot);
  // These two leave by fixed offsets, which lie off the screen whatever their size.
  if (!shown && slot == Slot::PenToggle) to = {fsw + 200, fsh + 200};
  if (!shown && slot == Slot::TopLeft) to = {-400, -400};
  std::vector<TweenValue> values{{TweenProperty::X, to.x}, {TweenProperty::Y, to.y}};
  if (slot == Slot::Generator || slot == Slot::StyleButton) {
    values.push_back({TweenProperty::Alpha, shown ? 1.0 : 0.0});
  }
  _engine.to(slotObject(slot), PANEL_MOVE_SECONDS, values, {.ease = EASE});
}

void Vexelon::setUIStateShowAll() {
  setUIState(UI_STATE_SHOW_ALL_COLLAPSED);
}

bool Vexelon::busy() const {
  return _shareFlow.panelOpen() || activityIndicator->visible() || activityIndicator0->visible() ||
         _canvasEditor->pressed() || _touchDelay != 0 || _delayedFuncDelay > 0 || comparing();
}

int Vexelon::canClick(Event& e) {
  e.stopPropagation();
  if (busy()) return 0;
  _touchDelay = TOUCH_DELAY_FRAMES;
  resetClearConfirmState();
  return 1;
}

void Vexelon::stopEventPropagation(Event& e) {
  e.stopImmediatePropagation();
}

void Vexelon::onClickShowGeneratorPanel(Event& e) {
  if (canClick(e) == 0) return;
  displayGeneratorSettings();
  _toolTipModule->show("GENERATORS", TOOLTIP_PANEL, 1);
  setUIState(UI_STATE_SHOW_GENERATOR_PANEL);
}

void Vexelon::onClickShowRenderStylePanel(Event& e) {
  if (canClick(e) == 0) return;
  _toolTipModule->show("RENDERING STYLES", TOOLTIP_PANEL, 1);
  setUIState(UI_STATE_SHOW_RENDERING_STYLE_PANEL);
}

// --- clear ---

void Vexelon::resetClearConfirmState() {
  Razarava::uploadToGPU(bClear.get());
  _clearBg->gotoAndStop(1);
  _clearConfirmTimeOut = 0;
}

void Vexelon::clearButtonBgPlay() {
  _clearBg->play();
}

void Vexelon::clearButtonBgStop() {
  _clearBg->gotoAndStop(1);
}

void Vexelon::onClickClear(Event& e) {
  // The guard's tests without its reset of the confirmation, which this press may answer.
  e.stopPropagation();
  if (busy()) return;
  _touchDelay = TOUCH_DELAY_FRAMES;
  clearMouseRecord();
  // With more than the border sites the first press only asks.
  if (_clearConfirmTimeOut == 0 && _dizor->numSites() > CLEAR_AT_ONCE_MAX_SITES) {
    _clearConfirmTimeOut = CLEAR_CONFIRM_FRAMES;
    Razarava::releaseFromGPU(bClear.get());
    clearButtonBgPlay();
    _toolTipModule->show("CLEAR ALL POINTS ?", TOOLTIP_CLEAR, 3);
    return;
  }
  // Clear, and step to the next border type.
  _clearConfirmTimeOut = 0;
  _toolTipModule->hide();
  resetCanvasTransform();
  Razarava::releaseFromGPU(bClear.get());
  clearButtonBgStop();
  bClear->gotoAndPlay(_dizor->boundsType * 8 + 1);
  _dizor->clearSites();
  _dizor->boundsType += 1;
  if (_dizor->boundsType > 2) _dizor->boundsType = 0;
  if (_dizor->boundsType != 0) _dizor->addBounds();
  triangulizeAndRender();
  recordStep();
  _toolTipModule->show(BORDER_NAMES[_dizor->boundsType], TOOLTIP_CLEAR, 1);
}

// --- render-style panel ---

void Vexelon::onClickNextRenderMode(Event& e) {
  if (canClick(e) == 0) return;
  _stylePanel.stepStyle(+1);
  showChangeRenderActivity();
  delayFunc([this] { onDelayedChangeRenderMode(); });
}

void Vexelon::onClickPrevRenderMode(Event& e) {
  if (canClick(e) == 0) return;
  _stylePanel.stepStyle(-1);
  showChangeRenderActivity();
  delayFunc([this] { onDelayedChangeRenderMode(); });
}

void Vexelon::onClickRenderMixMod(Event& e) {
  if (canClick(e) == 0) return;
  _stylePanel.hideMix();
  showChangeRenderActivity();
  delayFunc([this] { onDelayedRenderMixMod(); });
}

void Vexelon::onClickRenderOutlineMod(Event& e) {
  if (canClick(e) == 0) return;
  _stylePanel.hideOutline();
  showChangeRenderActivity();
  delayFunc([this] { onDelayedRenderOutlineMod(); });
}

void Vexelon::showChangeRenderActivity() {
  _toolTipModule->hide();
  if (_dizor->numSites() > RENDER_ACTIVITY_MIN_SITES) activityIndicator0->show(0x000000, 0xFFFFFF);
}

void Vexelon::onDelayedChangeRenderMode() {
  clearDelayedFunc();
  _stylePanel.pressStyle();
  render();
  recordStep();
  _stylePanel.showStyleButtons();
}

void Vexelon::onDelayedRenderMixMod() {
  clearDelayedFunc();
  _stylePanel.pressMix();
  render();
  recordStep();
  _stylePanel.showMix();
}

void Vexelon::onDelayedRenderOutlineMod() {
  clearDelayedFunc();
  _stylePanel.pressOutline();
  render();
  recordStep();
  _stylePanel.showOutline();
}

// --- editor (re)start ---

void Vexelon::restartUI() {
  Stage* s = stage();
  // The editing handlers and the frame loop, wired by the first photo only.
  if (_uiInited == 0) {
    _uiInited = 1;
    // Unless the share panel has been asked for meanwhile (the share button shows its second
    // frame from the press on): its controls stay hidden under it. The introduction's hidden
    // state is no reason to keep them off the screen.
    after(SHOW_ALL_AFTER_FIRST_PHOTO, [this] {
      if (!_shareFlow.panelOpen() && bShare->currentFrame() == 1) setUIStateShowAll();
    });
    stopLoadCaptureImageButtonsYoyo();

    bPenToggle->setAlpha(1);
    bPenToggle->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickPenToggle(e); });

    bGenerator->setAlpha(1);
    bGenerator->addEventListener(Event::MOUSE_DOWN,
                                 [this](Event& e) { onClickShowGeneratorPanel(e); });
    reportsOwnPresses(*_generatorPanelBg);
    _generatorPanelBg->addEventListener(Event::MOUSE_DOWN,
                                        [this](Event& e) { stopEventPropagation(e); });
    for (int key = 1; key <= GeneratorCatalogue::NUM_KEYS; ++key) {
      setupGeneratorButton(part(*bGeneratorPanel, GeneratorCatalogue::byKey(key)->button));
    }

    bRenderStyles->setAlpha(1);
    bRenderStyles->addEventListener(Event::MOUSE_DOWN,
                                    [this](Event& e) { onClickShowRenderStylePanel(e); });
    const StylePanel::Controls& style = _stylePanel.controls();
    style.plus->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickNextRenderMode(e); });
    style.minus->addEventListener(Event::MOUSE_DOWN,
                                  [this](Event& e) { onClickPrevRenderMode(e); });
    style.mix->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickRenderMixMod(e); });
    style.outline->addEventListener(Event::MOUSE_DOWN,
                                    [this](Event& e) { onClickRenderOutlineMod(e); });
    _renderStylePanelBg->addEventListener(Event::MOUSE_DOWN,
                                          [this](Event& e) { stopEventPropagation(e); });

    bClear->setAlpha(1);
    bClear->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickClear(e); });
    bShare->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickShare(e); });

    if (s != nullptr) {
      _stageListeners.push_back(
          s->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onMouseDown(e); }));
      _stageListeners.push_back(
          s->addEventListener(Event::MOUSE_UP, [this](Event& e) { onMouseUp(e); }));
      _stageListeners.push_back(s->addEventListener(Event::ENTER_FRAME, [this](Event&) { oef(); }));
    }
  }
  // Every photo starts the editor afresh.
  _canvasEditor->restart();
  resetGeneratorSettings();
  _stylePanel.resetStyle();
  render();
  // A new photo starts a new history.
  _history.reset(*_dizor, styleSnapshot());
  showHistoryControls();
  if (s != nullptr) Razarava::removeIOSStatusBar(*s);
  after(RESIZE_AFTER_RESTART, [this] { onResize(); });
}

}  // namespace vexelon
