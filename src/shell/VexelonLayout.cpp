// Screen layout: margins, resting positions of the controls, the intro buttons.
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"
#include "ui/KeyHelpPanel.h"
#include "ui/Razarava.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {
// The tall notched phone, held upright; sideways it is the same two numbers swapped.
constexpr int NOTCHED_SHORT_SIDE = 1125;
constexpr int NOTCHED_LONG_SIDE = 2436;
constexpr double NOTCHED_MARGIN_DIVISOR = 40;
constexpr double MARGIN_DIVISOR = 80;
// Fractions of the screen each control is fitted into.
constexpr double FIT_TOP_LEFT = 2.0 / 5;
constexpr double FIT_BUTTON = 1.0 / 5;
constexpr double FIT_GENERATOR_PANEL = 3.0 / 5;
constexpr double FIT_STYLE_PANEL = 2.0 / 5;
constexpr double FIT_INTRO_BUTTON = 1.0 / 6;
}  // namespace

DisplayObject& Vexelon::slotObject(Slot slot) const {
  switch (slot) {
    case Slot::GeneratorPanel:
      return *bGeneratorPanel;
    case Slot::Generator:
      return *bGenerator;
    case Slot::StylePanel:
      return *bRenderStylePanel;
    case Slot::StyleButton:
      return *bRenderStyles;
    case Slot::PenToggle:
      return *bPenToggle;
    case Slot::TopLeft:
      break;
  }
  return *_uiTL;
}

bool Vexelon::shows(int state, Slot slot) {
  switch (state) {
    case UI_STATE_SHOW_ALL_COLLAPSED:
      return slot == Slot::Generator || slot == Slot::StyleButton || slot == Slot::PenToggle ||
             slot == Slot::TopLeft;
    case UI_STATE_SHOW_RENDERING_STYLE_PANEL:
      return slot == Slot::StylePanel;
    case UI_STATE_SHOW_GENERATOR_PANEL:
      return slot == Slot::GeneratorPanel;
    case UI_STATE_FOCUS_PEN_GUM:
      return slot == Slot::PenToggle;
    case UI_STATE_FOCUS_TL:
      return slot == Slot::TopLeft;
    default:  // UI_STATE_HIDE_ALL
      return false;
  }
}

Point Vexelon::shownPosition(Slot slot) const {
  switch (slot) {
    case Slot::GeneratorPanel:
      return {fsw - _marginX - _marginExtraX, _marginY + _marginExtraY};
    case Slot::Generator:
      return {fsw - _marginX, _marginY + _marginExtraY};
    case Slot::StylePanel:
    case Slot::StyleButton:
      return {_marginX, fsh - _marginY};
    case Slot::PenToggle:
      return {fsw - _marginX, fsh - _marginY};
    case Slot::TopLeft:
      break;
  }
  return {_marginX, _marginY + _marginExtraY};
}

Point Vexelon::hiddenPosition(Slot slot) const {
  const DisplayObject& o = slotObject(slot);
  switch (slot) {
    case Slot::GeneratorPanel:
    case Slot::Generator:
      return {fsw + o.width(), -o.height()};
    case Slot::StylePanel:
    case Slot::StyleButton:
      return {-o.width(), fsh + o.height()};
    case Slot::PenToggle:
      return {fsw + o.width(), fsh + o.height()};
    case Slot::TopLeft:
      break;
  }
  return {-o.width(), -o.height()};
}

void Vexelon::onResize() {
  Stage* s = stage();
  if (s == nullptr) return;
  // Nothing to do until the stage has a size, nor when it keeps the one laid out.
  fsw = s->fullScreenWidth();
  fsh = s->fullScreenHeight();
  if (fsw == 0 || fsh == 0) return;
  if (fsw == _fsw0 && fsh == _fsh0) return;
  _fsw0 = static_cast<int>(fsw);
  _fsh0 = static_cast<int>(fsh);

  // The notched phone needs wider margins and keeps the top controls clear of its notch.
  const bool upright = fsw == NOTCHED_SHORT_SIDE && fsh == NOTCHED_LONG_SIDE;
  const bool sideways = fsw == NOTCHED_LONG_SIDE && fsh == NOTCHED_SHORT_SIDE;
  if (upright || sideways) {
    _marginExtraX = sideways ? IPHONEX_MARGIN : 0;
    _marginExtraY = upright ? IPHONEX_MARGIN : 0;
    _marginX = fsw / NOTCHED_MARGIN_DIVISOR;
    _marginY = fsh / NOTCHED_MARGIN_DIVISOR;
  } else {
    _marginExtraX = 0;
    _marginExtraY = 0;
    _marginX = fsw / MARGIN_DIVISOR;
    _marginY = fsh / MARGIN_DIVISOR;
  }

  // The picture refits as a start at this size would fit it.
  resetCanvasTransform();

  // Moving controls jump to their ends first, so nothing slides on from the old size.
  constexpr Slot SLOTS[] = {Slot::GeneratorPanel, Slot::Generator, Slot::StylePanel,
                            Slot::StyleButton,    Slot::PenToggle, Slot::TopLeft};
  for (const Slot slot : SLOTS) Razarava::forceCompleteTween(_engine, slotObject(slot));

  // Each control gets its share of the screen.
  Razarava::fitIntoRect(*_uiTL, FIT_TOP_LEFT * fsw, FIT_TOP_LEFT * fsh, false);
  Razarava::fitIntoRect(*bGenerator, FIT_BUTTON * fsw, FIT_BUTTON * fsh, false);
  Razarava::fitIntoRect(*bGeneratorPanel, FIT_GENERATOR_PANEL * fsw, FIT_GENERATOR_PANEL * fsh,
                        false);
  Razarava::fitIntoRect(*bRenderStyles, FIT_BUTTON * fsw, FIT_BUTTON * fsh, false);
  Razarava::fitIntoRect(*bRenderStylePanel, FIT_STYLE_PANEL * fsw, FIT_STYLE_PANEL * fsh, false);
  Razarava::fitIntoRect(*bPenToggle, FIT_BUTTON * fsw, FIT_BUTTON * fsh, false);

  // Then goes where the interface state wants it, shown or off screen.
  for (const Slot slot : SLOTS) {
    const Point p = shows(_uiState, slot) ? shownPosition(slot) : hiddenPosition(slot);
    slotObject(slot).setPosition(p.x, p.y);
  }

  placeHistoryControls();

  // A clear button caught mid-slide is put back at its place in the top-left group.
  Razarava::forceCompleteTween(_engine, *bClear);
  bClear->setPosition(0, 160);

  // The signs and the banner keep to the middle and the foot of the screen.
  _shareFlow.okSign().setPosition(fsw / 2, fsh / 2);
  if (_warningCameraRollSave) _warningCameraRollSave->setPosition(fsw / 2, fsh / 2);
  placeTitle();
  _errorMessage->setPosition(fsw / 2, fsh - _errorMessage->height());

  layoutIntroButtons();
  _toolTipModule->layout(static_cast<int>(fsw), static_cast<int>(fsh));
  if (_keyHelp) _keyHelp->layout(fsw, fsh);
  _photoIntake->layoutScreens();
}

void Vexelon::layoutIntroButtons() {
  for (MovieClip* b : {_tutoButton.get(), _heartButton.get(), _supportButton.get()}) {
    if (b == nullptr) continue;
    Razarava::fitIntoRect(*b, fsw * FIT_INTRO_BUTTON, fsh * FIT_INTRO_BUTTON, false);
    b->setX(fsw / 2);
  }
  // The three exist together; the heart in the middle places the other two.
  if (!_heartButton) return;
  const double heartY = fsh / 2;
  const double halfHeart = _heartButton->height() / 2;
  _heartButton->setY(heartY);
  if (_tutoButton) _tutoButton->setY((heartY - halfHeart) / 2);
  if (_supportButton) _supportButton->setY((heartY + halfHeart + fsh) / 2);
}

}  // namespace vexelon
