/*
 * Runs a caller's cairo drawing on a scratch surface, either to blend it into a picture or to ask
 * whether it touches one point. Both functions shift the drawing so that the wanted spot lands on
 * a small surface, and flush cairo before reading the pixels.
 */
#include "platform/display/CairoPaint.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/display/MatrixOps.h"
#include "platform/raster/PixelOps.h"

namespace vexelon {
using pixel::unpremultiply;

Status paintWithCairo(BitmapData& target, const Bounds& area, double alpha,
                      const std::function<void(cairo_t*)>& paint) {
  if (target.empty() || area.empty() || !(alpha > 0)) return Ok{};
  // Rounds outward so that partly covered edge pixels are kept: 2.3 to 5.1 becomes 2 to 6.
  // Clipping happens in doubles, before the casts, so huge coordinates cannot overflow an int.
  const double x0 = std::max(std::floor(area.x), 0.0);
  const double y0 = std::max(std::floor(area.y), 0.0);
  const double x1 = std::min(std::ceil(area.right()), static_cast<double>(target.width()));
  const double y1 = std::min(std::ceil(area.bottom()), static_cast<double>(target.height()));
  if (!(x1 > x0 && y1 > y0)) return Ok{};
  const int left = static_cast<int>(x0), top = static_cast<int>(y0);
  const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
  Result<BitmapData> layer = BitmapData::create(w, h, true, 0);
  if (!layer) return layer.error();
  std::span<uint32_t> px = layer->pixels();
  // ARGB32 rows of 4-byte pixels are never padded: the picture's pixels are cairo's.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -left, -top);
  paint(cr);
  // Read before the context is destroyed; cairo keeps the first error, so one check covers all of
  // the drawing.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return makeError(std::string("could not draw: ") + cairo_status_to_string(status));
  }
  // Cairo stores colours multiplied by alpha: half-transparent red 0x80800000 becomes 0x80FF0000
  // here.
  for (uint32_t& p : px) p = unpremultiply(p);
  ColorTransform fade;
  fade.alphaMultiplier = std::min(alpha, 1.0);
  target.draw(*layer, translation(left, top), alpha < 1 ? &fade : nullptr, false);
  return Ok{};
}

bool coversWithCairo(Point stagePoint, const std::function<void(cairo_t*)>& paint) {
  if (!std::isfinite(stagePoint.x) || !std::isfinite(stagePoint.y)) return false;
  uint32_t pixel = 0;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(&pixel), CAIRO_FORMAT_ARGB32, 1, 1, 4);
  cairo_t* cr = cairo_create(surface);
  // Centres the single pixel on the point: for (10, 20) it spans 9.5 to 10.5 and 19.5 to 20.5.
  cairo_translate(cr, 0.5 - stagePoint.x, 0.5 - stagePoint.y);
  paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  // Partial, antialiased coverage counts as a hit too.
  return (pixel >> 24) != 0;
}

}  // namespace vexelon
