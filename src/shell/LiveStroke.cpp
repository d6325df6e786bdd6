#include "shell/LiveStroke.h"

#include <utility>

#include "engine/Dizor.h"
#include "shell/CanvasEditor.h"

namespace vexelon {

LiveStroke::LiveStroke(Clock clock) : _clock(std::move(clock)) {}

void LiveStroke::begin(const Dizor& dizor) {
  _showing = false;
  // Without memory for the copies the stroke shows as its marks alone.
  _following = dizor.beginTrial(_trial).ok();
}

bool LiveStroke::follow(Dizor& dizor, const std::vector<Dot>& trail, bool gum,
                        const std::function<Status()>& render) {
  if (!_following) return false;
  for (size_t i = _trial.dotsSeen; i < trail.size(); ++i) {
    if (gum) {
      dizor.trialGum(_trial, trail[i].x, trail[i].y, CanvasEditor::GUM_RADIUS_SQUARED);
    } else {
      dizor.trialPen(_trial, trail[i].x, trail[i].y);
    }
  }
  _trial.dotsSeen = trail.size();
  // One dot is a tap, which the release may take either way.
  if (!gum && trail.size() < 2) return false;
  if (!fitsInAFrame()) return false;
  const double start = _clock();
  dizor.triangulizeTrial(_trial);
  _showing = true;
  const Status drawn = render();
  rendered(_clock() - start);
  return drawn.ok();
}

void LiveStroke::end() {
  _following = false;
  _showing = false;
  _trial = StrokeTrial{};
}

}  // namespace vexelon
