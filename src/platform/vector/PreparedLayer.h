#pragma once

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/LayerPainter.h"
#include "platform/vector/Rasterizer.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {

// A drawing resolved and placed under its transform once, for a picture drawn band by band on
// several threads: no band spends anything on either again.
class PreparedLayer {
 public:
  void make(const Graphics& graphics, const Matrix& transform);
  void clear();

  const VectorScene& scene() const { return _scene; }
  const LayerPlan& plan() const { return _plan; }
  const Matrix& transform() const { return _plan.m; }

 private:
  VectorScene _scene;
  LayerPlan _plan;
};

// rasterize(graphics, target, options) for the prepared drawing; a transform other than the one
// it was prepared for is placed afresh.
Status rasterize(const PreparedLayer& layer, BitmapData& target, const RasterOptions& options);

}  // namespace vexelon
