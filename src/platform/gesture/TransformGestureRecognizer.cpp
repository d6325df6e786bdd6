/*
 * Follows pointer input through one state machine and calls the callbacks as the gesture begins,
 * changes and ends. touch() hands a report first to track(), which keeps the tracked points in
 * _touches, and then to followTap(), which keeps its own finger list; pan() keeps its point in
 * _pan instead. Both kinds of movement go through moved() and reportMove(), which measure against
 * the baseline in _lastX, _lastY and _lastDistance. When the tracked set changes, anchor() must
 * reset that baseline before the next movement is measured. wheel() and pinch() go through
 * zoomBy(), which reports factors without moving a tracked point.
 */
#include "platform/gesture/TransformGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace vexelon {
namespace {

constexpr double MM_PER_INCH = 25.4;
constexpr double SLOP_MM = 2;
// Fingers closer than a pixel carry no usable distance: a ratio against it would zoom by 0 or
// by thousands.
constexpr double MIN_DISTANCE = 1;
// One pinch report never more than doubles or halves: a device glitch must not throw the canvas
// far past the zoom limits in one go.
constexpr double MAX_PINCH_FACTOR = 2;

bool finite(double x, double y) {
  return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

// _slop gets a usable value first, since setSlopPixels() leaves it alone when it refuses the
// argument.
TransformGestureRecognizer::TransformGestureRecognizer(double slopPixels)
    : _slop(defaultSlopPixels(96)) {
  setSlopPixels(slopPixels);
}

double TransformGestureRecognizer::defaultSlopPixels(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0) dpi = 96;
  // At 96 dpi this is 96 * 2 / 25.4, about 7.56 pixels.
  return dpi * SLOP_MM / MM_PER_INCH;
}

void TransformGestureRecognizer::setSlopPixels(double pixels) {
  if (std::isfinite(pixels) && pixels >= 0) _slop = pixels;
}

int TransformGestureRecognizer::touchesCount() const {
  // -1 means no override; 0 is a real one, which zoomBy() sets for its ended report.
  if (_reportedCount >= 0) return _reportedCount;
  return _panning ? 2 : _count;
}

int TransformGestureRecognizer::find(int64_t id) const {
  for (int i = 0; i < _count; ++i) {
    if (_touches[static_cast<size_t>(i)].id == id) return i;
  }
  return -1;
}

void TransformGestureRecognizer::centroid(double& x, double& y) const {
  if (_panning) {
    x = _pan.x;
    y = _pan.y;
    return;
  }
  x = 0;
  y = 0;
  for (int i = 0; i < _count; ++i) {
    x += _touches[static_cast<size_t>(i)].x;
    y += _touches[static_cast<size_t>(i)].y;
  }
  if (_count > 0) {
    x /= _count;
    y /= _count;
  }
}

double TransformGestureRecognizer::distance() const {
  // 0 stands for no distance: it is below MIN_DISTANCE, so reportMove() leaves the scale at 1.
  if (_panning || _count < 2) return 0;
  return std::hypot(_touches[1].x - _touches[0].x, _touches[1].y - _touches[0].y);
}

void TransformGestureRecognizer::anchor() {
  centroid(_lastX, _lastY);
  _lastDistance = distance();
}

// Measures straight from where a point went down, so small movements to and fro do not add up. One
// finger past the slop is enough; a distance equal to it is still inside.
bool TransformGestureRecognizer::beyondSlop() const {
  if (_panning) return std::hypot(_pan.x - _pan.downX, _pan.y - _pan.downY) > _slop;
  for (int i = 0; i < _count; ++i) {
    const Touch& t = _touches[static_cast<size_t>(i)];
    if (std::hypot(t.x - t.downX, t.y - t.downY) > _slop) return true;
  }
  return false;
}

void TransformGestureRecognizer::emit(
    const std::function<void(const TransformGestureEvent&)>& callback,
    const TransformGestureEvent& event) {
  if (callback) callback(event);
}

void TransformGestureRecognizer::moved() {
  if (_began) {
    reportMove(onChanged);
  } else if (beyondSlop()) {
    // Set before the report, so began() is already true inside onBegan.
    _began = true;
    reportMove(onBegan);
  }
}

void TransformGestureRecognizer::reportMove(
    const std::function<void(const TransformGestureEvent&)>& callback) {
  TransformGestureEvent event;
  centroid(event.locationX, event.locationY);
  event.offsetX = event.locationX - _lastX;
  event.offsetY = event.locationY - _lastY;
  event.touchesCount = touchesCount();
  const double d = distance();
  // A distance that is too small leaves the old baseline in place: going from 100 to 0.5 reports
  // scale 1, and a later 150 reports 150 / 100 = 1.5. If the baseline itself is too small, the
  // first usable distance replaces it with scale 1.
  if (d >= MIN_DISTANCE) {
    if (_lastDistance >= MIN_DISTANCE) event.scale = d / _lastDistance;
    _lastDistance = d;
  }
  // The baseline advances before the callback runs, so input fed in from inside the callback does
  // not count this movement twice.
  _lastX = event.locationX;
  _lastY = event.locationY;
  emit(callback, event);
}

void TransformGestureRecognizer::reportTouchSetChanged() {
  anchor();
  TransformGestureEvent event;
  event.locationX = _lastX;
  event.locationY = _lastY;
  event.touchesCount = touchesCount();
  emit(onChanged, event);
}

void TransformGestureRecognizer::end(double x, double y) {
  // Cleared before the callback, so began() is false inside onEnded. Callers have by then dropped
  // their points or set _reportedCount to 0, which gives the report its count of 0.
  _began = false;
  TransformGestureEvent event;
  event.locationX = x;
  event.locationY = y;
  event.touchesCount = touchesCount();
  emit(onEnded, event);
}

void TransformGestureRecognizer::touch(int64_t id, double x, double y, TouchPhase phase) {
  // Tracking goes first, so a move that begins the gesture also spoils the tap within the same
  // call.
  track(id, x, y, phase);
  followTap(id, x, y, phase);
}

void TransformGestureRecognizer::followTap(int64_t id, double x, double y, TouchPhase phase) {
  const auto it = std::find_if(_tapFingers.begin(), _tapFingers.end(),
                               [id](const TapFinger& f) { return f.id == id; });
  const bool listed = it != _tapFingers.end();
  const bool isFinite = finite(x, y);
  // `listed` is tested first because `it` may be the end iterator. The result is kept in a bool
  // since the entry is erased further down.
  const bool strayed = listed && isFinite && std::hypot(x - it->downX, y - it->downY) > _slop;
  switch (phase) {
    case TouchPhase::Down:
      if (listed || !isFinite) break;
      // The first finger down starts a new tap; one landing during a pan is spoiled from the
      // start.
      if (_tapFingers.empty()) {
        _tapMost = 0;
        _tapSpoiled = _panning;
      }
      _tapFingers.push_back({id, x, y});
      _tapMost = std::max(_tapMost, static_cast<int>(_tapFingers.size()));
      break;
    case TouchPhase::Move:
      if (strayed) _tapSpoiled = true;
      break;
    case TouchPhase::Up:
    case TouchPhase::Cancel:
      if (!listed) return;
      if (strayed || phase == TouchPhase::Cancel) _tapSpoiled = true;
      _tapFingers.erase(it);
      break;
  }
  // A gesture that began was a pan or a pinch, not a tap.
  if (_began) _tapSpoiled = true;
  // _tapMost is the peak, not the current number: three fingers down together and lifted one by
  // one give a single onTap(3) at the last lift.
  if ((phase == TouchPhase::Up || phase == TouchPhase::Cancel) && _tapFingers.empty() &&
      !_tapSpoiled && _tapMost >= 2 && onTap) {
    onTap(_tapMost);
  }
}

void TransformGestureRecognizer::track(int64_t id, double x, double y, TouchPhase phase) {
  const int index = find(id);
  const bool isFinite = finite(x, y);
  switch (phase) {
    case TouchPhase::Down: {
      // A second Down for a tracked id counts as a move, so one finger cannot take both slots.
      if (index >= 0) return track(id, x, y, TouchPhase::Move);
      if (!isFinite || _panning || _count == 2) return;
      _touches[static_cast<size_t>(_count++)] = Touch{id, x, y, x, y};
      if (_began) {
        reportTouchSetChanged();
      } else {
        anchor();
      }
      return;
    }
    case TouchPhase::Move: {
      if (index < 0 || !isFinite) return;
      Touch& t = _touches[static_cast<size_t>(index)];
      if (t.x == x && t.y == y) return;
      t.x = x;
      t.y = y;
      moved();
      return;
    }
    case TouchPhase::Up: {
      if (index < 0) return;
      Touch& t = _touches[static_cast<size_t>(index)];
      // The lift's own position is a last move; it cannot begin a gesture, only finish one.
      if (isFinite && (t.x != x || t.y != y)) {
        t.x = x;
        t.y = y;
        if (_began) reportMove(onChanged);
      }
      // Taken before the finger is removed: with no finger left, centroid() would give 0, 0 as the
      // ended location.
      double lastX = 0, lastY = 0;
      centroid(lastX, lastY);
      // The loops read the first _count slots, so the remaining finger must move down to slot 0.
      if (index == 0) _touches[0] = _touches[1];
      --_count;
      if (!_began) {
        // Rebasing here keeps the centroid's jump out of the offset that a later began report
        // carries.
        anchor();
      } else if (_count > 0) {
        reportTouchSetChanged();
      } else {
        end(lastX, lastY);
      }
      return;
    }
    case TouchPhase::Cancel: {
      if (index < 0) return;
      double lastX = 0, lastY = 0;
      centroid(lastX, lastY);
      _count = 0;
      if (_began) end(lastX, lastY);
      return;
    }
  }
}

void TransformGestureRecognizer::pan(double x, double y, TouchPhase phase) {
  const bool isFinite = finite(x, y);
  switch (phase) {
    case TouchPhase::Down:
      if (!isFinite || _panning || _count > 0) return;
      _panning = true;
      _pan = Touch{0, x, y, x, y};
      anchor();
      return;
    case TouchPhase::Move:
      if (!_panning || !isFinite || (_pan.x == x && _pan.y == y)) return;
      _pan.x = x;
      _pan.y = y;
      moved();
      return;
    case TouchPhase::Up:
    case TouchPhase::Cancel:
      if (!_panning) return;
      if (phase == TouchPhase::Up && isFinite && (_pan.x != x || _pan.y != y)) {
        _pan.x = x;
        _pan.y = y;
        if (_began) reportMove(onChanged);
      }
      // Cleared before end(), so touchesCount() gives 0 there; _pan keeps its last position for
      // the location.
      _panning = false;
      if (_began) end(_pan.x, _pan.y);
      return;
  }
}

void TransformGestureRecognizer::wheel(double x, double y, double steps) {
  if (!finite(x, y) || !std::isfinite(steps) || steps == 0) return;
  const double amount = std::min(std::abs(steps), static_cast<double>(MAX_WHEEL_STEPS));
  const double whole = std::floor(amount);
  const double step = steps > 0 ? WHEEL_STEP_FACTOR : 1 / WHEEL_STEP_FACTOR;
  // For steps = -2.5 the factors are 1 / 1.1 twice and then (1 / 1.1)^0.5, about 0.953; their
  // product is 1.1^-2.5.
  std::vector<double> factors(static_cast<size_t>(whole), step);
  if (amount > whole) factors.push_back(std::pow(step, amount - whole));
  zoomBy(x, y, factors);
}

void TransformGestureRecognizer::pinch(double x, double y, double scaleFactor) {
  if (!finite(x, y) || !std::isfinite(scaleFactor) || scaleFactor <= 0 || scaleFactor == 1) return;
  zoomBy(x, y, {std::clamp(scaleFactor, 1 / MAX_PINCH_FACTOR, MAX_PINCH_FACTOR)});
}

void TransformGestureRecognizer::zoomBy(double x, double y, const std::vector<double>& factors) {
  TransformGestureEvent event;
  event.locationX = x;
  event.locationY = y;
  event.touchesCount = 2;
  const bool alone = !_panning && _count == 0;
  if (alone) {
    _reportedCount = 2;
    _began = true;
    emit(onBegan, event);
  } else if (!_began) {
    // Joining a gesture that has not begun reports the beginning with the real touch count, and
    // _began stays true so that the later lift still ends it.
    _began = true;
    reportMove(onBegan);
  }
  // The fingers' or pan's own baseline is left alone: the zoom moved no finger.
  for (double factor : factors) {
    // Set again for each factor, because a callback that zooms in turn leaves the override at -1.
    _reportedCount = 2;
    event.scale = factor;
    emit(onChanged, event);
  }
  _reportedCount = -1;
  if (alone) {
    _reportedCount = 0;
    end(x, y);
    _reportedCount = -1;
  }
}

}  // namespace vexelon
