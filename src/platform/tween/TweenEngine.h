#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/TweenId.h"
#include "platform/tween/TweenOptions.h"
#include "platform/tween/TweenTarget.h"
#include "platform/tween/TweenValue.h"

namespace vexelon {

class Tween;

// Runs the application's tweens and delayed calls on the stage's frame clock. Nothing here reads
// a real clock: the frame loop calls `advance` once per frame with that frame's length, and tests
// do the same with a virtual clock. Everything scheduled between two frames, or by a callback
// during a frame, first moves on the next `advance`.
//
// Two tweens of one property of one target: when a tween starts (its delay has run out), every
// other tween of the same target that has already started gives up the properties the new one
// animates, and a tween left with nothing to animate is dropped without calling back. Tweens
// still waiting out their delay are left alone, so a fade-out queued behind a running fade-in
// takes over when its own delay ends, and its completion callback does run.
//
// The engine never owns a target. Whoever destroys a target must first call `killTweensOf` on
// it, or finish its tweens; a tween never touches its target after it has ended.
//
// Callbacks may schedule, finish or kill anything, including `killAll`, while a frame runs.
class TweenEngine {
 public:
  TweenEngine();
  ~TweenEngine();
  TweenEngine(const TweenEngine&) = delete;
  TweenEngine& operator=(const TweenEngine&) = delete;

  // Moves `values` of `target` from what they are when the tween starts to the given values over
  // `duration` seconds.
  TweenId to(TweenTarget& target, double duration, const std::vector<TweenValue>& values,
             TweenOptions options = {});
  // Calls `callback` on the first frame at which `seconds` have passed (the next frame at least).
  TweenId delayedCall(double seconds, std::function<void()> callback);
  // Calls `callback` on the `frames`-th frame from now (the next frame at least), however long
  // the frames are.
  TweenId delayedCallFrames(int frames, std::function<void()> callback);

  // One frame lasting `seconds`. Called from inside a callback it does nothing.
  void advance(double seconds);

  // Tweens of `target` that are waiting or running, in the order they were made. Delayed calls
  // belong to no target.
  std::vector<TweenId> tweensOf(const TweenTarget& target) const;
  // Whether a tween of `target` has started and not yet ended.
  bool isTweening(const TweenTarget& target) const;
  // Whether `id` still waits or runs.
  bool isScheduled(TweenId id) const;
  // What is left of the delay of `id`: seconds, or frames for one counted in frames. 0 once it
  // has started or when it no longer waits or runs.
  double waitLeft(TweenId id) const;
  std::size_t scheduledCount() const;

  // Jumps to the end values without calling back; a finished delayed call is simply dropped.
  void finish(TweenId id);
  void finishTweensOf(TweenTarget& target);
  // Ends without calling back, leaving the properties where they are.
  void kill(TweenId id);
  void killTweensOf(const TweenTarget& target);
  // Stops animating one property; a tween that animated nothing else is killed.
  void killTweensOf(const TweenTarget& target, TweenProperty property);
  // Every tween and every delayed call.
  void killAll();

 private:
  TweenId add(std::unique_ptr<Tween> tween);
  Tween* find(TweenId id) const;
  void overwriteFor(const Tween& started);
  void compact();

  // Tweens live on the heap so that a frame can hold one across callbacks that add to the list;
  // ended ones are only erased outside a frame. Ids ascend along the list.
  std::vector<std::unique_ptr<Tween>> _tweens;
  TweenId _nextId = 1;
  bool _advancing = false;
};

}  // namespace vexelon
