#pragma once

#include <cstdint>
#include <memory>

#include "platform/display/DisplayObject.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// A picture shown in the bitmap's coordinates, one unit per pixel. The picture is shared with
// whoever draws into it; after drawing into it, call invalidate() so that the screen shows the
// new pixels.
class Bitmap : public DisplayObject {
 public:
  explicit Bitmap(std::shared_ptr<BitmapData> bitmapData = nullptr, bool smoothing = false);

  const std::shared_ptr<BitmapData>& bitmapData() const { return _bitmapData; }
  void setBitmapData(std::shared_ptr<BitmapData> bitmapData);
  // Bilinear sampling when shown scaled or rotated; nearest pixel otherwise.
  bool smoothing() const { return _smoothing; }
  void setSmoothing(bool smoothing);

  const Bitmap* asBitmap() const override { return this; }

 protected:
  Bounds contentBounds() const override;
  bool contentHit(const Matrix& toStage, Point stagePoint) const override;
  Status paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const override;

 private:
  std::shared_ptr<BitmapData> _bitmapData;
  bool _smoothing = false;
};

}  // namespace vexelon
