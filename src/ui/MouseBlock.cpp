#include "ui/MouseBlock.h"

#include "platform/display/Shape.h"
#include "platform/display/Stage.h"

namespace vexelon {

MouseBlock::MouseBlock(uint32_t color, double alpha)
    : _color(color), _alpha(alpha), _background(std::make_shared<Shape>()) {
  // Artwork takes no presses itself: a press on the rectangle is the block's own.
  addChild(_background);
  addEventListener(Event::ADDED_TO_STAGE, [this](Event&) { onAddedToStage(); });
  addEventListener(Event::REMOVED_FROM_STAGE, [this](Event&) { onRemovedFromStage(); });
  // Target and bubble phases: a child's own handlers still run before the block stops it.
  addEventListener(Event::MOUSE_DOWN, [this](Event& e) { intercept(e); });
  addEventListener(Event::MOUSE_UP, [this](Event& e) { intercept(e); });
  // The click that a swallowed press and release make stays here too, unreported.
  addEventListener(Event::CLICK, [](Event& e) { e.stopPropagation(); });
}

MouseBlock::~MouseBlock() {
  // A stage that went away first has already taken this block off it.
  if (_onStage.stage() != nullptr && stage() == _onStage.stage()) _onStage.release();
}

void MouseBlock::onAddedToStage() {
  onRemovedFromStage();
  _onStage.follow(stage());
  if (_onStage.stage() == nullptr) return;
  _onStage.add(Event::RESIZE, [this](Event&) { paint(); });
  paint();
}

void MouseBlock::onRemovedFromStage() {
  _onStage.release();
}

void MouseBlock::paint() {
  const Stage* s = stage();
  if (s == nullptr) return;
  const double w = s->fullScreenWidth();
  const double h = s->fullScreenHeight();
  Graphics& g = _background->graphics();
  g.clear();
  g.beginFill(_color, _alpha);
  g.moveTo(0, 0);
  g.lineTo(w, 0);
  g.lineTo(w, h);
  g.lineTo(0, h);
  g.endFill();
}

void MouseBlock::intercept(Event& e) {
  e.stopPropagation();
  Event intercepted(TOUCH_INTERCEPTED);
  dispatchEvent(intercepted);
}

}  // namespace vexelon
