#pragma once

#include <cstdint>
#include <memory>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Shape.h"
#include "platform/display/TextField.h"

namespace vexelon::testing {

inline std::shared_ptr<Shape> filledRect(double x, double y, double w, double h,
                                         uint32_t rgb = 0x336699) {
  auto s = std::make_shared<Shape>();
  Graphics& g = s->graphics();
  g.beginFill(rgb, 1);
  g.moveTo(x, y);
  g.lineTo(x + w, y);
  g.lineTo(x + w, y + h);
  g.lineTo(x, y + h);
  g.endFill();
  return s;
}

// A stand-in for the tooltip artwork: seven frames of a 400 × 100 banner centred on the origin,
// one colour per style, and the text field "tf" on every frame.
inline std::shared_ptr<MovieClip> toolTipAsset() {
  auto clip = std::make_shared<MovieClip>(7);
  for (int frame = 1; frame <= 7; ++frame) {
    clip->addTimelineChild(filledRect(-200, -50, 400, 100, 0x101010 * static_cast<uint32_t>(frame)),
                           frame, frame);
  }
  auto tf = std::make_shared<TextField>();
  tf->setName("tf");
  tf->setAlign(TextAlign::Center);
  tf->setSize(20);
  tf->setY(8);
  clip->addChild(tf);
  return clip;
}

}  // namespace vexelon::testing
