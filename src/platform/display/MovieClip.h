#pragma once

#include <memory>
#include <vector>

#include "platform/display/DisplayObjectContainer.h"

namespace vexelon {

// A container with numbered frames 1 … totalFrames, each showing its own set of children.
// A timeline child is present on a range of frames and stays the same object on all of them,
// so its state (its own frame, its visibility) carries across. Children added by code stay on
// every frame, above the timeline's. A clip starts stopped on frame 1; while it plays, every
// stage frame shows the next frame, the first again after the last.
class MovieClip : public DisplayObjectContainer {
 public:
  explicit MovieClip(int totalFrames = 1);

  // Places `child` on frames first … last (clamped to the clip's frames), above the timeline
  // children placed before it.
  void addTimelineChild(std::shared_ptr<DisplayObject> child, int firstFrame, int lastFrame);

  int currentFrame() const { return _currentFrame; }
  int totalFrames() const { return _totalFrames; }
  bool isPlaying() const { return _playing; }
  MovieClip* asMovieClip() override { return this; }

  // Frame numbers out of range are clamped to 1 … totalFrames.
  void gotoAndStop(int frame);
  void gotoAndPlay(int frame);
  void play() { _playing = true; }
  void stop() { _playing = false; }
  void nextFrame();
  void prevFrame();
  // The playing step: one frame on, wrapping from the last to the first.
  void nextFrameLooping();

  // The frame property reads the current frame and shows the nearest whole frame.
  double tweenValue(TweenProperty property) const override;
  void setTweenValue(TweenProperty property, double value) override;

 private:
  struct TimelineChild {
    std::shared_ptr<DisplayObject> object;
    int firstFrame;
    int lastFrame;
  };

  void showFrame(int frame);

  int _totalFrames;
  int _currentFrame = 1;
  bool _playing = false;
  std::vector<TimelineChild> _timeline;
};

}  // namespace vexelon
