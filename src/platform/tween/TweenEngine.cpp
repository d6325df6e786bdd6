/*
 * Drives tweens and delayed calls from one list ordered by id. New entries are built with the next
 * id and appended by add; advance then steps the live ones, lets a tween that has just started
 * take its properties from its rivals, and runs completion callbacks. Callbacks can come back into
 * the engine, so _advancing marks a running frame: while it is set, entries are only marked as
 * ended and compact leaves the list alone. Lookups and queries skip entries that have ended but
 * are not yet removed.
 */
#include "platform/tween/TweenEngine.h"

#include <algorithm>
#include <utility>

#include "platform/tween/Tween.h"

namespace vexelon {

// Defined here, where Tween is complete: the header only declares it, and destroying a unique_ptr
// to it needs the full definition.
TweenEngine::TweenEngine() = default;
TweenEngine::~TweenEngine() = default;

TweenId TweenEngine::to(TweenTarget& target, double duration, const std::vector<TweenValue>& values,
                        TweenOptions options) {
  // The id is only read here; add moves the counter on, so each new tween must go through add
  // before the next is built.
  return add(std::make_unique<Tween>(_nextId, &target, duration, values, std::move(options),
                                     Tween::Clock::Seconds));
}

TweenId TweenEngine::delayedCall(double seconds, std::function<void()> callback) {
  TweenOptions options;
  options.delay = seconds;
  options.onComplete = std::move(callback);
  return add(std::make_unique<Tween>(_nextId, nullptr, 0.0, std::vector<TweenValue>{},
                                     std::move(options), Tween::Clock::Seconds));
}

TweenId TweenEngine::delayedCallFrames(int frames, std::function<void()> callback) {
  TweenOptions options;
  options.delay = frames;
  options.onComplete = std::move(callback);
  return add(std::make_unique<Tween>(_nextId, nullptr, 0.0, std::vector<TweenValue>{},
                                     std::move(options), Tween::Clock::Frames));
}

void TweenEngine::advance(double seconds) {
  if (_advancing) return;
  _advancing = true;
  // Resets the flag even if a callback throws, so that the engine stays usable.
  struct Frame {
    TweenEngine& engine;
    ~Frame() { engine._advancing = false; }
  } frame{*this};
  // The comparison is false for NaN too, so a NaN or negative frame length counts as 0.
  const double step = seconds > 0 ? seconds : 0.0;
  // Tweens added by callbacks of this frame wait for the next one.
  const std::size_t count = _tweens.size();
  // By index, since a callback may append and reallocate the list. The reference below stays valid
  // because the tween is on the heap and compact removes nothing during the frame.
  for (std::size_t i = 0; i < count; ++i) {
    Tween& tween = *_tweens[i];
    if (!tween.isLive()) continue;
    const Tween::Step result = tween.advance(step);
    // Comes before the completion callback, so a tween without duration, which starts and ends in
    // one step, still takes over its properties.
    if (result.started && tween.target()) overwriteFor(tween);
    if (result.completed) {
      // Taken out first: the callback may kill this very tween or everything else.
      if (std::function<void()> callback = tween.takeOnComplete()) callback();
    }
  }
  // Cleared before the guard's destructor does it, as compact returns at once while the flag is
  // set.
  _advancing = false;
  compact();
}

std::vector<TweenId> TweenEngine::tweensOf(const TweenTarget& target) const {
  std::vector<TweenId> ids;
  for (const auto& tween : _tweens) {
    if (tween->isLive() && tween->target() == &target) ids.push_back(tween->id());
  }
  return ids;
}

bool TweenEngine::isTweening(const TweenTarget& target) const {
  return std::any_of(_tweens.begin(), _tweens.end(), [&](const auto& tween) {
    return tween->isLive() && tween->isStarted() && tween->target() == &target;
  });
}

bool TweenEngine::isScheduled(TweenId id) const {
  return find(id) != nullptr;
}

double TweenEngine::waitLeft(TweenId id) const {
  const Tween* tween = find(id);
  return tween != nullptr ? tween->waitLeft() : 0.0;
}

std::size_t TweenEngine::scheduledCount() const {
  return static_cast<std::size_t>(std::count_if(_tweens.begin(), _tweens.end(),
                                                [](const auto& tween) { return tween->isLive(); }));
}

void TweenEngine::finish(TweenId id) {
  if (Tween* tween = find(id)) tween->finish();
  compact();
}

void TweenEngine::finishTweensOf(TweenTarget& target) {
  // By index: writing a property is a call into the target, which might schedule more.
  const std::size_t count = _tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    Tween& tween = *_tweens[i];
    if (tween.target() == &target) tween.finish();
  }
  compact();
}

void TweenEngine::kill(TweenId id) {
  if (Tween* tween = find(id)) tween->kill();
  compact();
}

void TweenEngine::killTweensOf(const TweenTarget& target) {
  for (const auto& tween : _tweens) {
    // Delayed calls have a null target, so they never match here.
    if (tween->target() == &target) tween->kill();
  }
  compact();
}

void TweenEngine::killTweensOf(const TweenTarget& target, TweenProperty property) {
  for (const auto& tween : _tweens) {
    if (tween->target() == &target) tween->dropProperty(property);
  }
  compact();
}

void TweenEngine::killAll() {
  for (const auto& tween : _tweens) tween->kill();
  compact();
}

TweenId TweenEngine::add(std::unique_ptr<Tween> tween) {
  const TweenId id = tween->id();
  ++_nextId;
  _tweens.push_back(std::move(tween));
  return id;
}

Tween* TweenEngine::find(TweenId id) const {
  // Binary search needs ascending ids: add appends growing ones and compact keeps their order.
  auto it = std::lower_bound(_tweens.begin(), _tweens.end(), id,
                             [](const auto& tween, TweenId key) { return tween->id() < key; });
  if (it == _tweens.end() || (*it)->id() != id || !(*it)->isLive()) return nullptr;
  return it->get();
}

// When two tweens of a target start in one frame, the later in the list wins. With ids 4 and 7,
// the pass for 4 finds 7 not started and skips it; the pass for 7 then makes 4 yield.
void TweenEngine::overwriteFor(const Tween& started) {
  for (const auto& other : _tweens) {
    if (other.get() == &started || !other->isLive() || !other->isStarted()) continue;
    if (other->target() == started.target()) other->yieldTo(started);
  }
}

void TweenEngine::compact() {
  if (_advancing) return;
  if (std::all_of(_tweens.begin(), _tweens.end(), [](const auto& t) { return t->isLive(); }))
    return;
  // Ended tweens are destroyed only after the list is whole again: their callbacks' captures may
  // call back into the engine as they go.
  std::vector<std::unique_ptr<Tween>> ended;
  std::vector<std::unique_ptr<Tween>> live;
  live.reserve(_tweens.size());
  // Moving leaves null pointers in the old list until the next line replaces it, so nothing may
  // walk it in between.
  for (auto& tween : _tweens) (tween->isLive() ? live : ended).push_back(std::move(tween));
  _tweens = std::move(live);
}

}  // namespace vexelon
