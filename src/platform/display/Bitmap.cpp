/*
 * Shows a shared picture as a leaf of the display tree, its top left pixel at the local origin.
 * Changing the picture or its smoothing marks the content stale; hit tests and painting read the
 * shared pixels directly.
 */
#include "platform/display/Bitmap.h"

#include <cmath>

namespace vexelon {

Bitmap::Bitmap(std::shared_ptr<BitmapData> bitmapData, bool smoothing)
    : _bitmapData(std::move(bitmapData)), _smoothing(smoothing) {}

void Bitmap::setBitmapData(std::shared_ptr<BitmapData> bitmapData) {
  _bitmapData = std::move(bitmapData);
  contentChanged();
}

void Bitmap::setSmoothing(bool smoothing) {
  if (_smoothing == smoothing) return;
  _smoothing = smoothing;
  contentChanged();
}

Bounds Bitmap::contentBounds() const {
  if (_bitmapData == nullptr) return {};
  return {0, 0, static_cast<double>(_bitmapData->width()),
          static_cast<double>(_bitmapData->height())};
}

// Only pixels that are not fully transparent count. The bounds exclude the right and bottom edges,
// so the rounded-down coordinates stay inside the picture.
bool Bitmap::contentHit(const Matrix& toStage, Point stagePoint) const {
  if (_bitmapData == nullptr || _bitmapData->empty()) return false;
  Matrix inv = toStage;
  if (!inv.invert()) return false;
  const Point p = inv.transformPoint(stagePoint);
  if (!contentBounds().contains(p)) return false;
  const uint32_t argb =
      _bitmapData->getPixel32(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
  return (argb >> 24) != 0;
}

Status Bitmap::paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const {
  if (_bitmapData == nullptr || _bitmapData->empty()) return Ok{};
  ColorTransform fade;
  fade.alphaMultiplier = alpha;
  // An opaque picture is drawn without a colour transform.
  target.draw(*_bitmapData, toTarget, alpha < 1 ? &fade : nullptr, _smoothing);
  return Ok{};
}

}  // namespace vexelon
