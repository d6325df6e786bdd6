#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexelon {

namespace {

// Sums of frame lengths that should land on a boundary can miss it by a rounding error; a
// nanosecond is far shorter than any frame, so counting it as reached never moves an event into
// the wrong frame.
constexpr double TIME_EPSILON = 1e-9;

double nonNegative(double v) {
  return v > 0 ? v : 0.0;
}

}  // namespace

Tween::Tween(TweenId id, TweenTarget* target, double duration,
             const std::vector<TweenValue>& values, TweenOptions options, Clock clock)
    : _id(id),
      _target(target),
      _duration(nonNegative(duration)),
      _delay(nonNegative(options.delay)),
      _ease(options.ease),
      _repeat(options.repeat),
      _yoyo(options.yoyo),
      _clock(clock),
      _onComplete(std::move(options.onComplete)) {
  if (!_target) return;
  for (const TweenValue& v : values) {
    auto same = [&](const Channel& c) { return c.property == v.property; };
    if (auto it = std::find_if(_channels.begin(), _channels.end(), same); it != _channels.end()) {
      it->to = v.value;
    } else {
      _channels.push_back({v.property, 0.0, v.value});
    }
  }
}

Tween::Step Tween::advance(double seconds) {
  Step step;
  if (_ended) return step;
  _elapsed += _clock == Clock::Frames ? 1.0 : seconds;
  if (!_started) {
    if (_elapsed + TIME_EPSILON < _delay) return step;
    begin();
    step.started = true;
  }
  const double time = std::max(0.0, _elapsed - _delay);
  const double length = _duration * (static_cast<double>(_repeat) + 1);
  if (!isEndless() && time + TIME_EPSILON >= length) {
    applyFinal();
    _ended = true;
    step.completed = true;
    return step;
  }
  applyAt(time);
  return step;
}

double Tween::waitLeft() const {
  if (_started || _ended) return 0;
  return nonNegative(_delay - _elapsed);
}

void Tween::finish() {
  if (_ended) return;
  if (!_started) begin();
  applyFinal();
  _ended = true;
}

void Tween::yieldTo(const Tween& other) {
  const std::size_t before = _channels.size();
  std::erase_if(_channels, [&](const Channel& c) { return other.animates(c.property); });
  dropped(before);
}

void Tween::dropProperty(TweenProperty property) {
  const std::size_t before = _channels.size();
  std::erase_if(_channels, [&](const Channel& c) { return c.property == property; });
  dropped(before);
}

bool Tween::animates(TweenProperty property) const {
  return std::any_of(_channels.begin(), _channels.end(),
                     [&](const Channel& c) { return c.property == property; });
}

void Tween::dropped(std::size_t before) {
  if (before > 0 && _channels.empty()) _ended = true;
}

void Tween::begin() {
  _started = true;
  for (Channel& c : _channels) c.from = _target->tweenValue(c.property);
}

void Tween::applyAt(double time) {
  // Only reached with a positive duration: a tween without one has already completed.
  const double plays = std::floor(time / _duration);
  double progress = (time - plays * _duration) / _duration;
  if (_yoyo && std::fmod(plays, 2.0) == 1.0) progress = 1 - progress;
  const double eased = easeValue(_ease, progress);
  for (const Channel& c : _channels) {
    _target->setTweenValue(c.property, std::lerp(c.from, c.to, eased));
  }
}

void Tween::applyFinal() {
  // A finite back-and-forth with an even number of plays ends where it began.
  const bool backAtStart = _yoyo && !isEndless() && _repeat % 2 == 1;
  for (const Channel& c : _channels)
    _target->setTweenValue(c.property, backAtStart ? c.from : c.to);
}

}  // namespace vexelon
