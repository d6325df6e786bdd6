#pragma once

#include <cstdint>
#include <memory>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/EventListeners.h"
#include "platform/display/StageListeners.h"

namespace vexelon {

class Shape;

// A backdrop that covers the screen and keeps every press and release on it, or on anything
// inside it, from reaching what lies behind; it reports each one as TOUCH_INTERCEPTED instead.
// Its rectangle spans the full-screen size of the stage it is on, from its own origin, and
// follows the stage's resizes while it is there.
class MouseBlock : public DisplayObjectContainer {
 public:
  static constexpr const char* TOUCH_INTERCEPTED = "TOUCH_INTERCEPTED";

  // color 0xRRGGBB, alpha 0 to 1.
  MouseBlock(uint32_t color, double alpha);
  ~MouseBlock() override;

 private:
  void onAddedToStage();
  void onRemovedFromStage();
  void paint();
  void intercept(Event& e);

  uint32_t _color;
  double _alpha;  // of the painted rectangle; the block's own opacity is separate
  std::shared_ptr<Shape> _background;
  StageListeners _onStage;
};

}  // namespace vexelon
