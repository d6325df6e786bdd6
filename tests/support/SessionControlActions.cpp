// The actions on the controls: the generator and style panels, the clear, the share panel and
// the keys.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/Dizor.h"
#include "generators/GeneratorCatalogue.h"
#include "support/Session.h"
#include "ui/ActivityIndicator.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing::session {

bool Session::generatorAction(std::string& what) {
  // The tour sets the choice beforehand; a negative one leaves it to the dice.
  const int choice =
      _generatorChoice >= 0 ? _generatorChoice : _dice.between(0, GeneratorCatalogue::DENSITY_TYPE);
  const std::string name(GeneratorCatalogue::byType(choice)->button);
  what = "generator " + name;
  if (!openPanel(Vexelon::UI_STATE_SHOW_GENERATOR_PANEL)) return false;
  MovieClip* button = _app->bGeneratorPanel->getChild<MovieClip>(name);
  // A missing button is a problem of the shell and fails the session, while one that is out of
  // reach below is a mere refusal.
  if (button == nullptr) {
    _problems.push_back(std::string("the generator panel has no ") + name);
    return false;
  }
  const std::optional<Point> p = pointOn(*button);
  if (!p) return false;
  // Pressed and released by hand instead of with click(), because the button's visibility has to
  // be read between the two.
  _stage->pointerDown(p->x, p->y);
  // An accepted press hides its button until the run is over.
  const bool accepted = !button->visible();
  _stage->pointerUp(p->x, p->y);
  if (accepted) {
    ++_report.generatorRuns;
    // Tells run() to hold the store to GENERATED_SITES_LIMIT once the shell has settled; a run of
    // the density type is exempt.
    _capDue = choice != GeneratorCatalogue::DENSITY_TYPE;
  }
  return accepted;
}

bool Session::styleAction(SessionAction action, std::string& what) {
  what = ACTION_NAMES[static_cast<size_t>(action)];
  if (!openPanel(Vexelon::UI_STATE_SHOW_RENDERING_STYLE_PANEL)) return false;
  // Whatever is not one of the three named actions gets the outline button, so play() must send
  // only the four style actions here.
  MovieClip& button = action == SessionAction::StyleNext       ? *style().plus
                      : action == SessionAction::StylePrevious ? *style().minus
                      : action == SessionAction::MixModifier   ? *style().mix
                                                               : *style().outline;
  const std::optional<Point> p = pointOn(button);
  if (!p) return false;
  _stage->pointerDown(p->x, p->y);
  const bool accepted = !button.visible();
  _stage->pointerUp(p->x, p->y);
  what += " from " + _app->renderStyleName();
  return accepted;
}

bool Session::clearAction(std::string& what) {
  what = "clear";
  if (!collapse() || !waitIdle()) return false;
  Dizor& d = _app->dizor();
  // A clear moves on to another border type, so a changed type is the sign that one took place.
  const int bounds0 = d.boundsType;
  if (!click(*_app->bClear)) return false;
  // The first press only arms the clear, and the time-out runs while it waits for the second. Of
  // the armed ones about 70% are confirmed, 15% lapse and 15% are left armed for the next actions
  // to meet.
  if (access().clearConfirmTimeOut() > 0) {
    const double roll = _dice.unit();
    if (roll < 0.7) {
      // Confirmed in time; now and then too soon for the touch delay, which refuses it.
      const int wait = _dice.chance(0.1) ? _dice.between(0, 7) : _dice.between(9, 200);
      frames(wait);
      what += ", armed, confirmed " + std::to_string(wait) + " frames later";
      if (!click(*_app->bClear)) what += " (out of reach)";
    } else if (roll < 0.85) {
      frames(260);
      what += ", armed, left to lapse";
    } else {
      what += ", armed, left";
    }
  }
  // Nothing was cleared. A clear that is still armed counts as acted, one that has lapsed or never
  // armed as refused.
  if (d.boundsType == bounds0) return access().clearConfirmTimeOut() > 0;
  ++_report.clears;
  // Cleared: only the border of the new type is left, where it fits.
  const int most = d.boundsType == 0 ? 0 : d.boundsType == 1 ? 4 : 8;
  const int w = d.w(), h = d.h();
  bool border = true;
  for (const Site* s : d.sites()) {
    // On a 640 by 480 picture a border site has x at 0, 320 or 639 and y at 0, 240 or 479. The
    // picture's middle would pass as well; the count is bounded separately.
    const bool onColumn = s->x == 0 || s->x == w - 1 || s->x == (w >> 1);
    const bool onRow = s->y == 0 || s->y == h - 1 || s->y == (h >> 1);
    border = border && onColumn && onRow;
  }
  what += " -> border type " + std::to_string(d.boundsType);
  if (static_cast<int>(d.numSites()) > most || !border) {
    _problems.push_back("a clear left " + std::to_string(d.numSites()) +
                        " sites, not just the border of type " + std::to_string(d.boundsType));
  }
  return true;
}

bool Session::openShareAction(std::string& what) {
  what = "open share";
  if (!collapse()) return false;
  if (!click(*_app->bShare)) return false;
  // The indicator, read straight after the click, tells whether the press was taken; the panel
  // itself is not waited for here.
  return _app->activityIndicator->visible();
}

bool Session::saveAction(std::string& what) {
  what = "save";
  if (!panelShown()) return false;
  // The click may land and still be refused, so only a picture newly added to the gallery proves a
  // save.
  const size_t before = _services.gallery.added.size();
  if (!click(_app->sharePanelUI().button("b_save_gallery"))) return false;
  if (_services.gallery.added.size() == before) return false;
  const BitmapData& saved = _services.gallery.added.back();
  const BitmapData& original = access().original0();
  // The save has to keep the photo's own size, whatever the size of the screen.
  if (saved.width() != original.width() || saved.height() != original.height()) {
    _problems.push_back("the saved picture is " + std::to_string(saved.width()) + "x" +
                        std::to_string(saved.height()) + ", the photo " +
                        std::to_string(original.width()) + "x" + std::to_string(original.height()));
  }
  // The recording gallery keeps every picture; the session keeps none.
  _services.gallery.added.clear();
  static constexpr int CODES[] = {-1, 1, 2, 3, 1001};
  const int code = _dice.chance(0.6) ? 0 : CODES[_dice.between(0, 4)];
  const int delay = _dice.between(1, 40);
  // The gallery's answer is owed from here on: frames() counts the delay down and delivers it, and
  // idle() stays false until then.
  _answers.push_back({delay, code});
  what += code == 0 ? ", saved " : ", error " + std::to_string(code) + " ";
  what += std::to_string(delay) + " frames later";
  return true;
}

bool Session::exportPdfAction(std::string& what) {
  what = "pdf export";
  if (!panelShown()) return false;
  const size_t before = _services.mail.sent.size();
  if (!click(_app->sharePanelUI().button("b_export_pdf"))) return false;
  if (_services.mail.sent.size() == before) return false;
  const std::string path = _services.mail.sent.back().attachmentPath;
  std::error_code ec;
  // The overload with an error code does not throw, so a missing file becomes a problem in the
  // report instead of ending the session with an exception.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size == 0) _problems.push_back("the mailed export " + path + " is missing or empty");
  what += " of " + std::to_string(_app->dizor().numSites()) + " sites, " + std::to_string(size) +
          " bytes";
  // The export and the recorded mail are dropped once checked, so that a long session does not
  // pile them up.
  std::filesystem::remove(path, ec);
  _services.mail.sent.clear();
  ++_report.pdfMails;
  return true;
}

void Session::closePanelAction(std::string& what) {
  // One time in five, or with no panel shown, the press goes to the canvas instead, so the panel's
  // close button is not always used.
  if (_dice.chance(0.8) && panelShown()) {
    what = "close panel";
    click(_app->sharePanelUI().button("b_close"));
    return;
  }
  const Point p = canvasPoint(1);
  what = "press beside the panel at " + pointText(p);
  _stage->pointerDown(p.x, p.y);
  _stage->pointerUp(p.x, p.y);
}

void Session::keyAction(std::string& what) {
  const char* key = KEYS[_dice.between(0, static_cast<int>(std::size(KEYS)) - 1)];
  what = std::string("key \"") + key + "\"";
  _app->onKey(key);
}

}  // namespace vexelon::testing::session
