#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/vector/Graphics.h"

namespace vexelon {

// Vector artwork: a recorded drawing shown in the shape's coordinates.
class Shape : public DisplayObject {
 public:
  // Changing the drawing: asking for it to write counts as a change.
  Graphics& graphics();
  const Graphics& graphics() const { return _graphics; }

 protected:
  Bounds contentBounds() const override;
  bool contentHit(const Matrix& toStage, Point stagePoint) const override;
  Status paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const override;

 private:
  Graphics _graphics;
  mutable bool _boundsKnown = false;
  mutable Bounds _bounds;
};

}  // namespace vexelon
