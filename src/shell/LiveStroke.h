#pragma once

#include <functional>
#include <vector>

#include "engine/StrokeTrial.h"
#include "platform/base/Result.h"
#include "ui/Dot.h"

namespace vexelon {

class Dizor;

// While a stroke is drawn, the picture its release would make: the store's sites with the pen's
// trail added (as the release adds them) or without what the gum's trail erases, triangulated and
// drawn in the current style each time the trail grows. Only while a picture fits in a frame: a
// render slower than that leaves the trail as its marks alone until a render is fast again.
class LiveStroke {
 public:
  static constexpr double FRAME_SECONDS = 1.0 / 64;
  // Seconds from any fixed point.
  using Clock = std::function<double()>;

  explicit LiveStroke(Clock clock);
  void setClock(Clock clock) { _clock = std::move(clock); }
  const Clock& clock() const { return _clock; }

  // A render of the picture took `seconds`.
  void rendered(double seconds) { _lastRender = seconds; }
  bool fitsInAFrame() const { return _lastRender <= FRAME_SECONDS; }

  // A stroke begins on the store as it is now.
  void begin(const Dizor& dizor);
  // The trail has grown: takes its new dots in and, when the last render fitted a frame,
  // triangulates and draws through `render` (the preview into the engine's picture), timing it.
  // True when it drew.
  bool follow(Dizor& dizor, const std::vector<Dot>& trail, bool gum,
              const std::function<Status()>& render);
  // Whether a stroke is being followed.
  bool following() const { return _following; }
  // Whether the picture shown is a stroke's, not the store's.
  bool showing() const { return _showing; }
  // The stroke was released or dropped.
  void end();
  const StrokeTrial& trial() const { return _trial; }

 private:
  Clock _clock;
  StrokeTrial _trial;
  double _lastRender = 0;
  bool _following = false;
  bool _showing = false;
};

}  // namespace vexelon
