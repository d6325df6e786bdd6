/*
 * Turns pointer input and the frame clock into events on the display tree. A press looks up its
 * target and remembers it until the release, which sends a click only when it lands on the same
 * object. The pressed object is held weakly, so one destroyed in between gives no click.
 */
#include "platform/display/Stage.h"

#include <vector>

#include "platform/display/MovieClip.h"

namespace vexelon {
namespace {

void collectPlaying(DisplayObject& node, std::vector<std::shared_ptr<MovieClip>>& out) {
  if (MovieClip* clip = node.asMovieClip(); clip != nullptr && clip->isPlaying()) {
    out.push_back(std::static_pointer_cast<MovieClip>(clip->shared_from_this()));
  }
  if (DisplayObjectContainer* c = node.asContainer()) {
    for (const auto& child : c->children()) collectPlaying(*child, out);
  }
}

}  // namespace

Stage::Stage(int width, int height) : _width(width), _height(height) {
  _stage = this;
}

void Stage::resize(int width, int height) {
  if (width == _width && height == _height) return;
  _width = width;
  _height = height;
  requestRedraw();
  Event e(Event::RESIZE);
  dispatchEvent(e);
}

void Stage::setColor(uint32_t rgb) {
  if (_color == rgb) return;
  _color = rgb;
  requestRedraw();
}

void Stage::pointerMove(double x, double y) {
  _mouseX = x;
  _mouseY = y;
}

DisplayObject& Stage::pressTargetAt(double x, double y) {
  DisplayObject* t = pressTarget(Matrix{}, {x, y});
  return t != nullptr ? *t : *this;
}

void Stage::pointerDown(double x, double y) {
  pointerMove(x, y);
  DisplayObject& target = pressTargetAt(x, y);
  // The flag stands for a press on the stage itself; the weak pointer then stays empty.
  _pressedStage = &target == this;
  _pressed = _pressedStage ? std::weak_ptr<DisplayObject>() : target.weak_from_this();
  target.dispatchEvent(Event::pointer(Event::MOUSE_DOWN, x, y));
}

void Stage::pointerUp(double x, double y) {
  pointerMove(x, y);
  DisplayObject& target = pressTargetAt(x, y);
  // Held across the release's listeners, which may take the target off the stage.
  const std::shared_ptr<DisplayObject> keep = target.weak_from_this().lock();
  const std::shared_ptr<DisplayObject> pressed = _pressed.lock();
  const bool same =
      _pressedStage ? &target == this : pressed != nullptr && pressed.get() == &target;
  // Cleared before the listeners run, so a new press made from one of them is not wiped.
  _pressed.reset();
  _pressedStage = false;
  target.dispatchEvent(Event::pointer(Event::MOUSE_UP, x, y));
  if (same) target.dispatchEvent(Event::pointer(Event::CLICK, x, y));
}

void Stage::tick() {
  // Strong references are collected before any clip advances, because a frame change adds and
  // removes children and would disturb a walk over the live lists. A clip taken off by its
  // parent's step still advances in this tick.
  std::vector<std::shared_ptr<MovieClip>> playing;
  for (const auto& child : children()) collectPlaying(*child, playing);
  for (const auto& clip : playing) clip->nextFrameLooping();
  Event e(Event::ENTER_FRAME);
  dispatchEvent(e);
}

}  // namespace vexelon
