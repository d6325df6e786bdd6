// The keyboard: each key presses the control it stands for, so every guard of a finger's press
// applies to it unchanged.
#include <cctype>
#include <string>

#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "shell/Vexelon.h"
#include "ui/KeyHelpPanel.h"
#include "ui/SharePanelUI.h"

namespace vexelon {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// 1 to 9 for the digit keys of the main block and of the keypad, else 0.
int digit(const std::string& name) {
  const std::string keypad = "KEYPAD ";
  const std::string d = name.rfind(keypad, 0) == 0 ? name.substr(keypad.size()) : name;
  if (d.size() != 1 || d[0] < '1' || d[0] > '9') return 0;
  return d[0] - '0';
}

}  // namespace

const char* const Vexelon::KEY_HELP =
    "G   generators\n"
    "1 - 9   a generator, while the generators are open\n"
    "S   rendering styles\n"
    "Right / Left   next / previous style\n"
    "M / O   mix / outline modifier\n"
    "P   pen / gum\n"
    "C   clear\n"
    "L or Ctrl+O / T   open a photo or project / take a photo\n"
    "Ctrl+Z   undo; a two-finger tap too\n"
    "Ctrl+Y   redo; Ctrl+Shift+Z, a three-finger tap too\n"
    "0   fit the picture; a double click on it too\n"
    "Ctrl + / -   zoom in / out\n"
    "Ctrl+S   save the work as a project\n"
    "Space   held: the photo in place of the art\n"
    "F1 or ? / Escape   this help / close the open panel\n"
    "Mouse: left draws, wheel zooms, right or middle pans";

void Vexelon::onKey(const std::string& keyName, KeyModifiers modifiers) {
  if (!_dizor || stage() == nullptr) return;
  // The picker and the camera screen take every key while they are open.
  if (_photoIntake->screen() != nullptr) {
    _photoIntake->screenKey(keyName);
    return;
  }
  // Any key closes the help, and does nothing else.
  if (_keyHelp) {
    closeKeyHelp();
    return;
  }
  const std::string key = upper(keyName);
  // The share panel refuses the editing keys; Escape closes it as its close button does.
  if (key == "ESCAPE" && _shareFlow.panelOpen()) {
    // Not while "Save as…" still needs the picture.
    if (!_saveAs.busy()) _shareFlow.panel().close();
    return;
  }
  // With Control held only the Control bindings count: Ctrl+C is no clear.
  if (modifiers.ctrl) {
    if (key == "Z" && !modifiers.shift) {
      pressByKey(*_bUndo);
    } else if (key == "Z" || key == "Y") {
      pressByKey(*_bRedo);
    } else if (key == "=" || key == "+" || key == "KEYPAD +") {
      zoomByKey(1);
    } else if (key == "-" || key == "KEYPAD -") {
      zoomByKey(-1);
    } else if (key == "S") {
      saveProject();
    } else if (key == "O") {
      pressByKey(*bLoadPhoto);
    }
    return;
  }
  if (key == "F1" || key == "?" || key == "/") {
    showKeyHelp();
  } else if (key == "ESCAPE") {
    closePanelByKey();
  } else if (key == "0" || key == "KEYPAD 0") {
    if (!_canvasEditor->pressed() && !_canvasEditor->isGesture()) resetCanvasTransform();
  } else if (key == "SPACE") {
    startCompare(CompareHold::Key);
  } else if (key == "G") {
    pressByKey(*bGenerator);
  } else if (key == "S") {
    pressByKey(*bRenderStyles);
  } else if (key == "P") {
    pressByKey(*bPenToggle);
  } else if (key == "C") {
    pressByKey(*bClear);
  } else if (key == "L") {
    pressByKey(*bLoadPhoto);
  } else if (key == "T") {
    if (!_photoIntake->hasCamera()) {
      _photoIntake->showNoCameraAlert();
    } else {
      pressByKey(*bTakePicture);
    }
  } else if (key == "RIGHT") {
    pressByKey(*_stylePanel.controls().plus);
  } else if (key == "LEFT") {
    pressByKey(*_stylePanel.controls().minus);
  } else if (key == "M") {
    pressByKey(*_stylePanel.controls().mix);
  } else if (key == "O") {
    pressByKey(*_stylePanel.controls().outline);
  } else if (const GeneratorKind* g = GeneratorCatalogue::byKey(digit(key));
             g != nullptr && _uiState == UI_STATE_SHOW_GENERATOR_PANEL) {
    pressByKey(part(*bGeneratorPanel, g->button));
  }
}

void Vexelon::onKeyUp(const std::string& keyName) {
  if (upper(keyName) == "SPACE") endCompare(CompareHold::Key);
}

void Vexelon::pressByKey(DisplayObject& control) {
  // Sent to the control itself: wherever it is, covered or off the screen, the press is its
  // own, and travels on from it as a finger's would.
  const Bounds b = control.getBounds(stage());
  control.dispatchEvent(Event::pointer(Event::MOUSE_DOWN, b.x + b.width / 2, b.y + b.height / 2));
}

void Vexelon::closePanelByKey() {
  // A press on the canvas without the stroke: refused when it would be, else back to state 0.
  if (_canvasEditor->refusesPress()) return;
  if (_uiState != UI_STATE_SHOW_ALL_COLLAPSED) setUIState(UI_STATE_SHOW_ALL_COLLAPSED);
}

void Vexelon::showKeyHelp() {
  _keyHelp = std::make_shared<KeyHelpPanel>(KEY_HELP);
  _keyHelp->addEventListener(MouseBlock::TOUCH_INTERCEPTED, [this](Event&) { closeKeyHelp(); });
  stage()->addChild(_keyHelp);
  _keyHelp->layout(fsw, fsh);
}

void Vexelon::closeKeyHelp() {
  if (!_keyHelp) return;
  if (DisplayObjectContainer* p = _keyHelp->parent()) p->removeChild(*_keyHelp);
  _keyHelp.reset();
}

}  // namespace vexelon
