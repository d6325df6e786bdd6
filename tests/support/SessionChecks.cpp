// The checks after every action, and the record of the last actions that a failure reports.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "generators/GeneratorCatalogue.h"
#include "support/Session.h"
#include "support/SessionCrash.h"
#include "support/StoreInvariants.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing::session {

// The caller's zoom is updated at the end, so a row of calls compares each step with the one
// before. A zoom outside the limits may stay or come back but not go further out; any other may
// pass a limit by mostStep at the most. With a maximum of 10 and a mostStep of 1.2, a step from 9
// may reach 12, while from 13 nothing above 13 passes.
void Session::zoomStepped(double& before, double mostStep) {
  const double now = _app->canvas().scaleX();
  // A relative tolerance, so that rounding in the scale does not count as a step.
  const double eps = 1e-9;
  const bool fromAbove = before > Vexelon::MAX_ZOOM && now > before * (1 + eps);
  const bool fromBelow = before < Vexelon::MIN_ZOOM && now < before * (1 - eps);
  const bool tooFar = now > std::max(before, Vexelon::MAX_ZOOM * mostStep) * (1 + eps) ||
                      now < std::min(before, Vexelon::MIN_ZOOM / mostStep) * (1 - eps);
  if (fromAbove || fromBelow || tooFar) {
    // Only noted here, as the action is still under way; run() reports it once the action is over.
    _problems.push_back("the zoom went from " + std::to_string(before) + " to " +
                        std::to_string(now) + " in one step");
  }
  before = now;
}

// The violations go into one text, a line each, so that a single failure shows them together.
std::optional<std::string> Session::checkStore(size_t maxSites) const {
  const std::vector<std::string> v = storeInvariantViolations(_app->dizor(), maxSites);
  if (v.empty()) return std::nullopt;
  std::string out = "the store is broken:";
  for (const std::string& line : v) out += "\n    " + line;
  return out;
}

std::optional<std::string> Session::checkShell(bool settled) const {
  const int state = _app->uiState();
  if (state < Vexelon::UI_STATE_HIDE_ALL || state > Vexelon::UI_STATE_FOCUS_TL) {
    return "interface state " + std::to_string(state) + " is not one of the shell's";
  }
  // The state's range holds at any moment. The rest may rightly be in between while work is going
  // on, so it is checked only on a shell gone idle.
  if (!settled) return std::nullopt;
  std::vector<std::string> stuck;
  if (editor().pressed()) stuck.emplace_back("the pen is still pressed");
  if (editor().isGesture()) stuck.emplace_back("a two-finger gesture is still on");
  if (gesture().touchesCount() != 0) stuck.emplace_back("the recogniser still tracks a finger");
  for (const GeneratorKind& g : GeneratorCatalogue::kinds()) {
    if (g.button.empty()) continue;
    const MovieClip* b = _app->bGeneratorPanel->getChild<MovieClip>(g.button);
    // An accepted press hides its generator button until the run is over, so one still hidden here
    // means a run that never gave it back.
    if (b == nullptr || !b->visible()) stuck.push_back(std::string(g.button) + " is hidden");
  }
  const std::pair<const char*, MovieClip*> styles[] = {{"the next style button", style().plus},
                                                       {"the previous style button", style().minus},
                                                       {"the mix button", style().mix},
                                                       {"the outline button", style().outline}};
  for (const auto& [label, b] : styles) {
    if (!b->visible()) stuck.push_back(std::string(label) + " is hidden");
  }
  const bool shown = panelShown();
  if (shown != _app->shareFlow().panelOpen()) {
    stuck.emplace_back("the share panel is " + std::string(shown ? "shown" : "gone") +
                       " but marked " + (_app->shareFlow().panelOpen() ? "open" : "closed"));
  }
  // Three records of the panel have to agree: what is on the screen, the share flow's mark and the
  // interface state, which is UI_STATE_HIDE_ALL exactly while the panel is shown.
  if (shown != (state == Vexelon::UI_STATE_HIDE_ALL)) {
    stuck.emplace_back("interface state " + std::to_string(state) + " with the share panel " +
                       (shown ? "shown" : "closed"));
  }
  if (!shown && _app->bShare->currentFrame() != 1)
    stuck.emplace_back("the share button stays down");
  // The zoom steps are checked as they come (zoomStepped); here only that it is a zoom.
  const Bitmap& c = _app->canvas();
  const double s = c.scaleX();
  // Written as a negation so that a NaN fails too, which a plain test for zero or less would let
  // through.
  if (!(s > 0) || !std::isfinite(s) || std::abs(c.scaleY() - s) > 1e-9 * s) {
    stuck.emplace_back("the canvas is scaled " + std::to_string(s) + " x " +
                       std::to_string(c.scaleY()));
  }
  // The screen's centre stays on the picture.
  const double cx = Vexelon::fsw / 2, cy = Vexelon::fsh / 2;
  // Taken in the stage's coordinates, so that the picture's position and zoom both count when the
  // centre is compared.
  const Bounds b = c.getBounds(_stage.get());
  if (cx < b.x - 1e-6 || cx > b.x + b.width + 1e-6 || cy < b.y - 1e-6 ||
      cy > b.y + b.height + 1e-6) {
    stuck.emplace_back("the screen's centre is off the picture");
  }
  const Dizor& d = _app->dizor();
  // Fewer than three sites make no triangle, so there is no list to check.
  if (d.numSites() >= 3) {
    const std::vector<std::string> t = triangleListViolations(d.getTriangles(), d.sites());
    for (const std::string& line : t) stuck.push_back("after the commit, " + line);
  }
  if (stuck.empty()) return std::nullopt;
  std::string out = "the shell is not sound once idle:";
  for (const std::string& line : stuck) out += "\n    " + line;
  return out;
}

// The line is kept twice: as a string for fail(), and in the plain buffers of g_recent for a crash
// handler, where snprintf cuts it to fit.
void Session::remember(const std::string& line) {
  _recent.push_back(line);
  if (_recent.size() > RECENT) _recent.erase(_recent.begin());
  std::snprintf(g_recent.lines[g_recent.next], sizeof g_recent.lines[0], "%s", line.c_str());
  // The buffers are a ring. With a RECENT of 3 the fourth line overwrites slot 0, next becomes 1,
  // which is now the oldest, and count stays at 3.
  g_recent.next = (g_recent.next + 1) % RECENT;
  g_recent.count = std::min(g_recent.count + 1, RECENT);
}

std::string Session::recentText() const {
  std::string out;
  for (const std::string& line : _recent) out += "  " + line + "\n";
  return out;
}

void Session::fail(const std::string& what) {
  // The first failure is the one reported; later calls change nothing.
  if (!_report.passed) return;
  _report.passed = false;
  std::ostringstream out;
  // The index counts from zero, so a replay that is to include action 41 needs 42 actions.
  out << "session failure: seed " << _options.seed << ", action " << _index << " of "
      << _options.actions << ", frame " << _report.frames << ", screen " << _report.screenWidth
      << "x" << _report.screenHeight << "\n  " << what << "\nthe last actions, oldest first:\n"
      << recentText() << "replay: vexelon_soak --seed " << _options.seed << " --actions "
      << _index + 1;
  // Named only when it was asked for; otherwise the seed picks the same screen again.
  if (_options.stageWidth > 0) {
    out << " --screen " << _options.stageWidth << "x" << _options.stageHeight;
  }
  if (!_options.tour) out << " --no-tour";
  // The memory samples load a photo of their own, so their interval is part of the session.
  if (_options.memorySampleEvery != SessionOptions{}.memorySampleEvery) {
    out << " --sample-every " << _options.memorySampleEvery;
  }
  _report.failure = out.str();
}

}  // namespace vexelon::testing::session
