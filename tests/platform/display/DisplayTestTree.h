#pragma once

#include <memory>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Shape.h"
#include "platform/raster/BitmapData.h"

namespace vexelon::testing {

inline BitmapData picture(int w, int h, bool transparent, uint32_t fill) {
  return BitmapData::create(w, h, transparent, fill).value();
}

// An opaque black picture to draw on.
inline BitmapData black(int w, int h) {
  return picture(w, h, false, 0xFF000000);
}

// A shape holding one filled rectangle, in its own coordinates.
inline std::shared_ptr<Shape> rectShape(double x, double y, double w, double h,
                                        uint32_t rgb = 0xFF0000, double alpha = 1) {
  auto s = std::make_shared<Shape>();
  Graphics& g = s->graphics();
  g.beginFill(rgb, alpha);
  g.moveTo(x, y);
  g.lineTo(x + w, y);
  g.lineTo(x + w, y + h);
  g.lineTo(x, y + h);
  g.endFill();
  return s;
}

// A container showing one rectangle.
inline std::shared_ptr<DisplayObjectContainer> rectBox(double x, double y, double w, double h,
                                                       uint32_t rgb = 0xFF0000) {
  auto c = std::make_shared<DisplayObjectContainer>();
  c->addChild(rectShape(x, y, w, h, rgb));
  return c;
}

}  // namespace vexelon::testing
