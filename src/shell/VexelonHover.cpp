// What the shell says about its controls, whose icons carry no words: a control's name when
// the mouse rests on it, and, the first time a photo skips the start screen, where the tour
// and the keys are.
#include <string_view>

#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "shell/Vexelon.h"
#include "ui/Console.h"
#include "ui/HoverTip.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {

constexpr int HOVER_TOOLTIP_STYLE = 1;
constexpr double HOVER_TOOLTIP_SECONDS = 1;
constexpr int START_HINT_STYLE = 2;  // two lines
constexpr double START_HINT_SECONDS = 4;

struct PartName {
  std::string_view part;
  const char* name;
};

// The named parts of the style panel; the generator panel's are named by the catalogue.
constexpr PartName PANEL_PARTS[] = {
    {"b_render_mode_plus", "NEXT STYLE"},
    {"b_render_mode_minus", "PREVIOUS STYLE"},
    {"b_render_mix_mod", "MIX MODIFIER"},
    {"b_render_outline_mod", "OUTLINE MODIFIER"},
};

}  // namespace

void Vexelon::initHoverTips() {
  Stage& s = *stage();
  _hoverTip = std::make_unique<HoverTip>(s);
  _stageListeners.push_back(s.addEventListener(Event::ENTER_FRAME, [this](Event&) {
    if (_hoverTip) _hoverTip->frame();
  }));
  _stageListeners.push_back(s.addEventListener(
      Event::MOUSE_DOWN,
      [this](Event&) {
        if (_hoverTip) _hoverTip->pressed();
      },
      true));
  _hoverTip->nameOf = [this](const DisplayObject& o) { return controlName(o); };
  _hoverTip->onRest = [this](const std::string& name) {
    _toolTipModule->show(name, HOVER_TOOLTIP_STYLE, HOVER_TOOLTIP_SECONDS);
  };
}

void Vexelon::showStartHint() {
  // Once ever: the store remembers it across runs.
  if (cookie.getBool(SETTING_START_HINT_SHOWN, false)) return;
  cookie.setBool(SETTING_START_HINT_SHOWN, true);
  if (const Status flushed = cookie.flush(); !flushed) Console::log(flushed.error().message);
  _toolTipModule->show(START_HINT, START_HINT_STYLE, START_HINT_SECONDS);
}

std::string Vexelon::controlName(const DisplayObject& control) const {
  const struct {
    const DisplayObject* control;
    const char* name;
  } controls[] = {
      {bLoadPhoto.get(), "LOAD A PHOTO"},
      {bTakePicture.get(), "TAKE A PHOTO"},
      {bClear.get(), "CLEAR ALL POINTS"},
      {bShare.get(), "SHARE"},
      {bGenerator.get(), "GENERATORS"},
      {bRenderStyles.get(), "RENDERING STYLES"},
      {bPenToggle.get(), "PEN / GUM"},
      {_tutoButton.get(), "TOUR"},
      {_bUndo, "UNDO"},
      {_bRedo, "REDO"},
      {_bCompare, "HOLD TO COMPARE"},
      {_heartButton.get(), "RATE VEXELON"},
      {_supportButton.get(), "WRITE TO SUPPORT"},
  };
  for (const auto& c : controls) {
    if (c.control == &control) return c.name;
  }
  const auto inPanel = [this](const DisplayObject& o) {
    for (const DisplayObject* p = o.parent(); p != nullptr; p = p->parent()) {
      if (p == bRenderStylePanel.get() || p == bGeneratorPanel.get()) return true;
    }
    return false;
  };
  for (const PartName& p : PANEL_PARTS) {
    if (control.name() == p.part && inPanel(control)) return p.name;
  }
  for (const GeneratorKind& g : GeneratorCatalogue::kinds()) {
    if (!g.button.empty() && control.name() == g.button && inPanel(control)) {
      return std::string(g.name);
    }
  }
  return {};
}

}  // namespace vexelon
