// Undo and redo in a session, and the history's two rules checked after each: an undo gives back
// the picture before the step, a redo the picture the step made.
#include <optional>
#include <string>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "renderers/FinalRender.h"
#include "support/Session.h"

namespace vexelon::testing::session {

bool Session::historyAction(bool back, std::string& what) {
  const EditHistory<StyleSnapshot>& h = _app->history();
  const size_t before = h.undoCount();
  const char* name = back ? "undo" : "redo";
  switch (_dice.between(0, 2)) {
    case 0: {
      const bool y = !back && _dice.chance(0.5);
      what = std::string(name) + (back ? " by Ctrl+Z" : y ? " by Ctrl+Y" : " by Ctrl+Shift+Z");
      _app->onKey(y ? "Y" : "Z", {.ctrl = true, .shift = !back && !y});
      break;
    }
    case 1: {
      what = std::string(name) + " by its control";
      MovieClip& control = back ? _app->undoButton() : _app->redoButton();
      const std::optional<Point> p = pointOn(control);
      if (!p) return false;
      _stage->pointerDown(p->x, p->y);
      _stage->pointerUp(p->x, p->y);
      break;
    }
    default: {
      const int fingers = back ? 2 : 3;
      what = std::string(name) + " by a tap of " + std::to_string(fingers) + " fingers";
      const std::optional<Point> p = bareCanvasPoint();
      if (!p) return false;
      down(*p);
      for (int i = 1; i < fingers; ++i) {
        gesture().touch(FIRST_FINGER + i, p->x + 30 * i, p->y, TouchPhase::Down);
      }
      frames(1);
      // The first finger lifts first or last.
      const bool firstFirst = _dice.chance(0.5);
      if (firstFirst) up(*p);
      for (int i = 1; i < fingers; ++i) {
        gesture().touch(FIRST_FINGER + i, p->x + 30 * i, p->y, TouchPhase::Up);
      }
      if (!firstFirst) up(*p);
      break;
    }
  }
  return h.undoCount() != before;
}

Session::Picture Session::cleanPicture() const {
  Dizor& d = _app->dizor();
  if (d.bitmapData.empty()) return {};
  Result<BitmapData> out = BitmapData::create(d.bitmapData.width(), d.bitmapData.height(), false);
  if (!out) return {};
  // Drawn from where the shell's own last preview drew its random numbers, and the session's
  // numbers left where they were.
  const Random::State kept = Random::state();
  Random::restore(access().renderRandom());
  (void)previewRender(d, *out, d.originalScreenSizeBmd, access().previewQuality());
  Random::restore(kept);
  return out->getVector();
}

std::optional<std::string> Session::followHistory(SessionAction action, bool acted, bool settled) {
  const EditHistory<StyleSnapshot>& h = _app->history();
  std::optional<Picture> now;
  if (settled) now = cleanPicture();
  const size_t at = h.dropped() + h.undoCount();
  std::optional<std::string> problem;
  const bool stepping = acted && (action == SessionAction::Undo || action == SessionAction::Redo);
  if (h.resets() != _historyResets) {
    // A new photo: a new history.
    _historyResets = h.resets();
    _steps.clear();
    _stepsBase = h.dropped();
  } else if (h.made() > _stepsMade) {
    // New steps: what could be redone is gone. Only a settled session knows the pictures: the
    // one before the first new step, and the one after the last.
    const size_t made = h.made() - _stepsMade;
    const size_t from = at - made;
    _steps.resize(std::min(_steps.size(), from - std::min(from, _stepsBase)));
    for (size_t k = from; k < at; ++k) {
      const bool first = k == from, last = k + 1 == at;
      _steps.push_back(
          {first && from == _stepsAt ? _clean : std::nullopt, last ? now : std::nullopt});
    }
  } else if (at + 1 == _stepsAt || at == _stepsAt + 1) {
    // One step undone or redone, by its action or by a press that found the control. The canvas
    // shows what was given back until the next press or toggle marks it.
    const bool back = at < _stepsAt;
    const size_t i = (back ? at : at - 1) - _stepsBase;
    if (now && at >= _stepsBase + (back ? 0 : 1) && i < _steps.size()) {
      const std::optional<Picture>& want = back ? _steps[i].before : _steps[i].after;
      if (want && *want != *now) {
        problem = std::string(back ? "an undo did not give back the picture before step "
                                   : "a redo did not give back the picture of step ") +
                  std::to_string(back ? at + 1 : at);
      } else if (const Picture shown = _app->dizor().bitmapData.getVector();
                 stepping && shown != *now) {
        size_t differ = 0;
        for (size_t k = 0; k < shown.size(); ++k) differ += shown[k] != (*now)[k];
        problem = "the canvas does not show the picture the history gave back: " +
                  std::to_string(differ) + " pixels differ";
      }
    }
  } else if (at == _stepsAt && stepping) {
    problem = "an accepted undo or redo left the history where it was";
  }
  // Steps dropped for the bound go from the front.
  while (_stepsBase < h.dropped()) {
    if (!_steps.empty()) _steps.erase(_steps.begin());
    ++_stepsBase;
  }
  _stepsAt = at;
  _stepsMade = h.made();
  _clean = std::move(now);
  return problem;
}

}  // namespace vexelon::testing::session
