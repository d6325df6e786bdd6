#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "engine/ArtworkDelta.h"
#include "engine/ArtworkState.h"
#include "engine/Dizor.h"

namespace vexelon {

// Undo and redo of the edits of one photo, kept as differences of the engine's artwork state
// within a memory bound: the oldest steps go first. `Aside` is the part of a step the engine does
// not hold (the shell's style choice); a step is recorded when the artwork or `Aside` changed,
// as Aside's == says.
template <typename Aside>
class EditHistory {
 public:
  static constexpr size_t DEFAULT_BOUND = size_t{64} << 20;

  explicit EditHistory(size_t boundBytes = DEFAULT_BOUND) : _bound(boundBytes) {}

  // A new photo: the engine's state now is the start, with nothing to undo or redo.
  void reset(const Dizor& dizor, Aside aside) {
    _current = dizor.captureArtwork();
    _aside = std::move(aside);
    _undo.clear();
    _redo.clear();
    _bytes = 0;
    _dropped = 0;
    _made = 0;
    ++_resets;
  }

  // After an edit: what changed since the last record becomes one step, and the redo steps go.
  // Returns false when nothing changed (no step).
  bool record(const Dizor& dizor, Aside aside) {
    if (dizor.w() != _current.width || dizor.h() != _current.height) {
      reset(dizor, std::move(aside));
      return false;
    }
    Step step{ArtworkDelta::between(_current, dizor), _aside, aside};
    if (step.delta.empty() && _aside == aside) {
      // Only what == leaves out may differ; the last picture is the one to come back to.
      _aside = std::move(aside);
      return false;
    }
    step.delta.apply(_current, true);
    _aside = std::move(aside);
    dropRedo();
    _bytes += step.bytes();
    _undo.push_back(std::move(step));
    ++_made;
    while (_bytes > _bound && !_undo.empty()) {
      _bytes -= _undo.front().bytes();
      _undo.pop_front();
      ++_dropped;
    }
    return true;
  }

  bool canUndo() const { return !_undo.empty(); }
  bool canRedo() const { return !_redo.empty(); }

  // Puts the engine back to the state before the last step; returns the Aside to restore with
  // it. Call only when canUndo().
  const Aside& undo(Dizor& dizor) {
    Step step = std::move(_undo.back());
    _undo.pop_back();
    step.delta.apply(_current, false);
    dizor.restoreArtwork(_current, step.delta);
    _aside = step.before;
    _redo.push_back(std::move(step));
    return _aside;
  }

  // Does the last undone step again. Call only when canRedo().
  const Aside& redo(Dizor& dizor) {
    Step step = std::move(_redo.back());
    _redo.pop_back();
    step.delta.apply(_current, true);
    dizor.restoreArtwork(_current, step.delta);
    _aside = step.after;
    _undo.push_back(std::move(step));
    return _aside;
  }

  // Forgets what could be redone, as a new step would.
  void dropRedo() {
    for (const Step& s : _redo) _bytes -= s.bytes();
    _redo.clear();
  }

  size_t undoCount() const { return _undo.size(); }
  size_t redoCount() const { return _redo.size(); }
  // What the steps hold, within the bound.
  size_t bytes() const { return _bytes; }
  // Steps made and steps dropped for the bound since the last reset, and how many resets there
  // were.
  size_t made() const { return _made; }
  size_t dropped() const { return _dropped; }
  uint64_t resets() const { return _resets; }
  const ArtworkState& current() const { return _current; }

 private:
  struct Step {
    ArtworkDelta delta;
    Aside before;
    Aside after;
    size_t bytes() const { return delta.bytes() + 2 * sizeof(Aside); }
  };

  size_t _bound;
  ArtworkState _current;
  Aside _aside{};
  std::deque<Step> _undo;
  std::deque<Step> _redo;
  size_t _bytes = 0;
  size_t _made = 0;
  size_t _dropped = 0;
  uint64_t _resets = 0;
};

}  // namespace vexelon
