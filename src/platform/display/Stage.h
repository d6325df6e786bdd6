#pragma once

#include <cstdint>
#include <memory>

#include "platform/display/DisplayObjectContainer.h"

namespace vexelon {

// The root of the shown tree: as large as the screen, never moved or scaled. The window (or a
// test) feeds it the pointer and the frame clock; it finds the object under a press and sends
// the press there, and runs the frames.
//
// Presses: a press, a release and a click (a press and a release on the same object) go to the
// deepest object under the point that takes presses, or to the stage itself; see
// DisplayObjectContainer::pressTarget.
//
// Frames: each tick first moves every playing frame asset on the stage one frame on, then
// sends Event::ENTER_FRAME to the stage, so a frame listener sees the frame that is shown.
//
// Redraws: the stage notes when what it shows may have changed, so that a window draws and
// presents only those frames: a picture (a bitmap set or invalidated, a shape's drawing, a
// text, a frame asset's frame), an object's placement, opacity or visibility, a cache turned on
// or off, an object added, removed or reordered, the stage's size or colour. Changes inside a
// branch that is not on the stage do not count until it is added.
class Stage : public DisplayObjectContainer {
 public:
  static constexpr int DEFAULT_FRAME_RATE = 64;

  Stage(int width, int height);

  int stageWidth() const { return _width; }
  int stageHeight() const { return _height; }
  // The stage fills the screen: its size is the full-screen size.
  int fullScreenWidth() const { return _width; }
  int fullScreenHeight() const { return _height; }
  // Sends Event::RESIZE when the size changes.
  void resize(int width, int height);

  // 0xRRGGBB shown where nothing is drawn.
  uint32_t color() const { return _color; }
  void setColor(uint32_t rgb);
  int frameRate() const { return _frameRate; }
  void setFrameRate(int fps) { _frameRate = fps; }

  // The pointer's last position in stage pixels.
  double mouseX() const { return _mouseX; }
  double mouseY() const { return _mouseY; }
  void pointerMove(double x, double y);
  void pointerDown(double x, double y);
  void pointerUp(double x, double y);

  void tick();

  // Whether something shown changed since the stage was last drawn; true at first.
  bool needsRedraw() const { return _needsRedraw; }
  // What shows on the screen was lost (the window was exposed, its textures reset).
  void requestRedraw() { _needsRedraw = true; }
  // The stage is about to be drawn as it is now.
  void redrawing() { _needsRedraw = false; }

  // The object a press at the point goes to: the stage when nothing else takes it.
  DisplayObject& pressTargetAt(double x, double y);

 private:
  int _width;
  int _height;
  uint32_t _color = 0xFFFFFF;
  int _frameRate = DEFAULT_FRAME_RATE;
  double _mouseX = 0;
  double _mouseY = 0;
  // The object the last press went to, until the release.
  std::weak_ptr<DisplayObject> _pressed;
  bool _pressedStage = false;
  bool _needsRedraw = true;
};

}  // namespace vexelon
