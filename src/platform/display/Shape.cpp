#include "platform/display/Shape.h"

#include <algorithm>
#include <cstdint>

#include "platform/display/MatrixOps.h"
#include "platform/vector/Rasterizer.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {

Graphics& Shape::graphics() {
  _boundsKnown = false;
  contentChanged();
  return _graphics;
}

Bounds Shape::contentBounds() const {
  if (_boundsKnown) return _bounds;
  VectorScene scene;
  scene.build(_graphics.ops());
  _bounds = {};
  if (!scene.empty() && scene.maxX >= scene.minX && scene.maxY >= scene.minY) {
    // Strokes reach half their width beyond the path; hairlines about half a pixel.
    double half = 0;
    for (const LineStyle& st : scene.styles) half = std::max(half, std::max(st.thickness, 1.0) / 2);
    _bounds = Bounds{scene.minX, scene.minY, scene.maxX - scene.minX, scene.maxY - scene.minY};
    _bounds = Bounds{_bounds.x - half, _bounds.y - half, _bounds.width + 2 * half,
                     _bounds.height + 2 * half};
  }
  _boundsKnown = true;
  return _bounds;
}

bool Shape::contentHit(const Matrix& toStage, Point stagePoint) const {
  if (!contentBounds().transformed(toStage).expanded(1).contains(stagePoint)) return false;
  // Paint the one stage pixel whose centre is the point, without anti-aliasing: the same
  // fills and strokes that are shown decide.
  const Matrix toPixel = concat(toStage, translation(0.5 - stagePoint.x, 0.5 - stagePoint.y));
  Matrix inv = toPixel;
  if (!isFiniteMatrix(toPixel) || !inv.invert()) return false;
  auto pixel = BitmapData::create(1, 1, true, 0);
  if (!pixel) return false;
  RasterOptions options;
  options.transform = toPixel;
  options.quality = RenderQuality::Low;
  if (!rasterize(_graphics, *pixel, options)) return false;
  return (pixel->getPixel32(0, 0) >> 24) != 0;
}

Status Shape::paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const {
  RasterOptions options;
  options.transform = toTarget;
  options.alpha = alpha;
  return rasterize(_graphics, target, options);
}

}  // namespace vexelon
