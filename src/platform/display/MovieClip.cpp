/*
 * Keeps the clip's child list in step with its current frame. The navigation calls set the playing
 * flag and then go through showFrame, which clamps the number, takes off the timeline children
 * absent from that frame and lays the present ones at the bottom of the child list in timeline
 * order. Stage::tick advances playing clips through nextFrameLooping, which leaves the flag alone.
 */
#include "platform/display/MovieClip.h"

#include <algorithm>
#include <cmath>

namespace vexelon {

MovieClip::MovieClip(int totalFrames) : _totalFrames(std::max(totalFrames, 1)) {}

void MovieClip::addTimelineChild(std::shared_ptr<DisplayObject> child, int firstFrame,
                                 int lastFrame) {
  firstFrame = std::clamp(firstFrame, 1, _totalFrames);
  lastFrame = std::clamp(lastFrame, firstFrame, _totalFrames);
  _timeline.push_back({std::move(child), firstFrame, lastFrame});
  // Re-lay the current frame so the new child takes its place in the order.
  const int frame = _currentFrame;
  // Zero is never a shown frame, so showFrame gets past its early return.
  _currentFrame = 0;
  showFrame(frame);
}

void MovieClip::showFrame(int frame) {
  frame = std::clamp(frame, 1, _totalFrames);
  if (frame == _currentFrame) return;
  _currentFrame = frame;
  const auto present = [frame](const TimelineChild& t) {
    return t.firstFrame <= frame && frame <= t.lastFrame;
  };
  // Absent children go first, so the indexes counted below cover only children that belong on this
  // frame.
  for (const TimelineChild& t : _timeline) {
    if (!present(t) && t.object->parent() == this) removeChild(*t.object);
  }
  int index = 0;
  for (const TimelineChild& t : _timeline) {
    if (!present(t)) continue;
    if (t.object->parent() == this) {
      setChildIndex(*t.object, index);
    } else {
      addChildAt(t.object, index);
    }
    ++index;
  }
  contentChanged();
}

void MovieClip::gotoAndStop(int frame) {
  _playing = false;
  showFrame(frame);
}

void MovieClip::gotoAndPlay(int frame) {
  _playing = true;
  showFrame(frame);
}

void MovieClip::nextFrame() {
  _playing = false;
  showFrame(_currentFrame + 1);
}

void MovieClip::prevFrame() {
  _playing = false;
  showFrame(_currentFrame - 1);
}

void MovieClip::nextFrameLooping() {
  showFrame(_currentFrame >= _totalFrames ? 1 : _currentFrame + 1);
}

double MovieClip::tweenValue(TweenProperty property) const {
  if (property == TweenProperty::Frame) return _currentFrame;
  return DisplayObjectContainer::tweenValue(property);
}

void MovieClip::setTweenValue(TweenProperty property, double value) {
  if (property != TweenProperty::Frame) {
    DisplayObjectContainer::setTweenValue(property, value);
    return;
  }
  // Clamping before rounding keeps the number within int: 2.5 asks for frame 3, 1e12 ends on the
  // last frame.
  if (std::isfinite(value)) showFrame(static_cast<int>(std::lround(std::clamp(value, -1e9, 1e9))));
}

}  // namespace vexelon
