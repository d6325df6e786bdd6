#include "platform/vector/Rasterizer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/raster/PixelOps.h"
#include "platform/vector/ScenePainter.h"
#include "platform/vector/SeamCloser.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {
namespace {

// cairo's image surfaces are at most this many pixels wide and tall.
constexpr int MAX_SIDE = 32767;
// Anti-aliasing and curve flattening can reach a little past the exact bounds.
constexpr double BOUNDS_MARGIN = 2;

// The layer and the scratch of transparent targets are kept between renders, cleared, so that a
// preview allocates nothing once their size is known. The application draws on one thread; each
// thread gets its own.
struct Buffers {
  std::vector<uint32_t> layer;  // premultiplied, transparent outside the last drawing
  int width = 0;
  int height = 0;
  std::vector<uint32_t> scratch;
  VectorScene scene;
};

Buffers& buffers() {
  thread_local Buffers b;
  return b;
}

template <typename T>
bool tryAssign(std::vector<T>& v, size_t n, T value) {
  try {
    v.assign(n, value);
    return true;
  } catch (const std::bad_alloc&) {
    v = {};
    return false;
  }
}

bool finiteMatrix(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

// The target pixels the scene can touch, clipped to the target; empty when none.
Rect bounds(const VectorScene& s, const Matrix& m, int width, int height) {
  double margin = BOUNDS_MARGIN;
  const double stretch = std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d);
  for (const LineStyle& st : s.styles) {
    const double half = st.thickness == 0                     ? 0.5
                        : st.scaleMode == LineScaleMode::None ? st.thickness / 2
                                                              : st.thickness / 2 * stretch;
    margin = std::max(margin, half + BOUNDS_MARGIN);
  }
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Point corner : {Point{s.minX, s.minY}, Point{s.maxX, s.minY}, Point{s.minX, s.maxY},
                             Point{s.maxX, s.maxY}}) {
    const Point p = m.transformPoint(corner);
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  x0 = std::max(std::floor(x0 - margin), 0.0);
  y0 = std::max(std::floor(y0 - margin), 0.0);
  x1 = std::min(std::ceil(x1 + margin), static_cast<double>(width));
  y1 = std::min(std::ceil(y1 + margin), static_cast<double>(height));
  if (!(x1 > x0 && y1 > y0)) return {};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

cairo_operator_t operatorFor(BlendMode mode) {
  switch (mode) {
    case BlendMode::Add:
      return CAIRO_OPERATOR_ADD;  // premultiplied source added, saturating
    case BlendMode::Multiply:
      return CAIRO_OPERATOR_MULTIPLY;  // d·(1 − αs) + s·d on an opaque target
    case BlendMode::Normal:
      break;
  }
  return CAIRO_OPERATOR_OVER;
}

// Lays the layer's rectangle r over dst, whose pixel (0, 0) is the layer's (dx, dy).
Status composite(uint32_t* layer, int layerWidth, int layerHeight, const Rect& r,
                 unsigned char* dst, int dstWidth, int dstHeight, int dstStride, int dx, int dy,
                 const RasterOptions& options) {
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(layer), CAIRO_FORMAT_ARGB32, layerWidth, layerHeight,
      layerWidth * 4);
  cairo_surface_t* target =
      cairo_image_surface_create_for_data(dst, CAIRO_FORMAT_ARGB32, dstWidth, dstHeight, dstStride);
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, operatorFor(options.blend));
  cairo_set_source_surface(cr, src, -dx, -dy);
  cairo_rectangle(cr, r.x - dx, r.y - dy, r.width, r.height);
  cairo_clip(cr);
  if (options.alpha >= 1) {
    cairo_paint(cr);
  } else {
    cairo_paint_with_alpha(cr, options.alpha);
  }
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  cairo_surface_destroy(src);
  if (status != CAIRO_STATUS_SUCCESS) {
    return makeError(std::string("could not composite the vector layer: ") +
                     cairo_status_to_string(status));
  }
  return Ok{};
}

using pixel::premultiply;
using pixel::unpremultiply;

Status compositeOpaque(Buffers& b, const Rect& r, BitmapData& target,
                       const RasterOptions& options) {
  const int w = target.width();
  const int h = target.height();
  uint32_t* pixels = target.pixels().data();
  // Alpha 255 everywhere makes the picture valid premultiplied ARGB32 as it is.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  if (stride == w * 4) {
    return composite(b.layer.data(), b.width, b.height, r, reinterpret_cast<unsigned char*>(pixels),
                     w, h, stride, 0, 0, options);
  }
  // cairo wants padded rows: work on a padded copy of the rectangle.
  const int rowWords = stride / 4;
  if (!tryAssign(b.scratch, static_cast<size_t>(rowWords) * r.height, 0U)) {
    return makeError("out of memory compositing the vector layer");
  }
  for (int y = 0; y < r.height; ++y) {
    std::memcpy(&b.scratch[static_cast<size_t>(y) * rowWords],
                pixels + static_cast<size_t>(r.y + y) * w + r.x, r.width * sizeof(uint32_t));
  }
  Status s = composite(b.layer.data(), b.width, b.height, r,
                       reinterpret_cast<unsigned char*>(b.scratch.data()), r.width, r.height,
                       stride, r.x, r.y, options);
  for (int y = 0; y < r.height; ++y) {
    std::memcpy(pixels + static_cast<size_t>(r.y + y) * w + r.x,
                &b.scratch[static_cast<size_t>(y) * rowWords], r.width * sizeof(uint32_t));
  }
  return s;
}

// Our transparent pictures are unpremultiplied: composite on a premultiplied copy of the
// rectangle and write back only the pixels the layer touches, so the others stay exact.
Status compositeTransparent(Buffers& b, const Rect& r, BitmapData& target,
                            const RasterOptions& options) {
  const int w = target.width();
  uint32_t* pixels = target.pixels().data();
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, r.width);
  const int rowWords = stride / 4;
  if (!tryAssign(b.scratch, static_cast<size_t>(rowWords) * r.height, 0U)) {
    return makeError("out of memory compositing the vector layer");
  }
  for (int y = 0; y < r.height; ++y) {
    const uint32_t* in = pixels + static_cast<size_t>(r.y + y) * w + r.x;
    uint32_t* out = &b.scratch[static_cast<size_t>(y) * rowWords];
    for (int x = 0; x < r.width; ++x) out[x] = premultiply(in[x]);
  }
  Status s = composite(b.layer.data(), b.width, b.height, r,
                       reinterpret_cast<unsigned char*>(b.scratch.data()), r.width, r.height,
                       stride, r.x, r.y, options);
  if (!s) return s;
  for (int y = 0; y < r.height; ++y) {
    const uint32_t* layer = &b.layer[static_cast<size_t>(r.y + y) * b.width + r.x];
    const uint32_t* in = &b.scratch[static_cast<size_t>(y) * rowWords];
    uint32_t* out = pixels + static_cast<size_t>(r.y + y) * w + r.x;
    for (int x = 0; x < r.width; ++x) {
      if (layer[x] != 0) out[x] = unpremultiply(in[x]);
    }
  }
  return Ok{};
}

// Leaves the layer transparent again however the render ends.
class LayerCleaner {
 public:
  LayerCleaner(Buffers& b, const Rect& r) : _b(b), _r(r) {}
  LayerCleaner(const LayerCleaner&) = delete;
  LayerCleaner& operator=(const LayerCleaner&) = delete;
  ~LayerCleaner() {
    for (int y = _r.y; y < _r.y + _r.height; ++y) {
      std::memset(&_b.layer[static_cast<size_t>(y) * _b.width + _r.x], 0,
                  static_cast<size_t>(_r.width) * sizeof(uint32_t));
    }
  }

 private:
  Buffers& _b;
  Rect _r;
};

}  // namespace

Status rasterize(const Graphics& graphics, BitmapData& target, const RasterOptions& options) {
  if (target.empty()) return makeError("cannot draw into an empty picture");
  if (target.width() > MAX_SIDE || target.height() > MAX_SIDE) {
    return makeError("cannot draw vectors into a picture wider or taller than " +
                     std::to_string(MAX_SIDE) + " pixels");
  }
  if (!finiteMatrix(options.transform)) return makeError("the drawing transform is not finite");
  if (std::isnan(options.alpha)) return makeError("the layer opacity is not a number");
  RasterOptions opt = options;
  opt.alpha = std::clamp(opt.alpha, 0.0, 1.0);
  // cairo works in 24.8 fixed point after the transform, so a whole-pixel shift is exact there.
  opt.transform.translate(-options.originX, -options.originY);
  Matrix inverse = opt.transform;
  // A singular transform flattens everything to a line: nothing covers a pixel.
  if (graphics.empty() || opt.alpha == 0 || !inverse.invert()) return Ok{};

  Buffers& b = buffers();
  b.scene.build(graphics.ops());
  if (b.scene.empty()) return Ok{};
  const Rect r = bounds(b.scene, opt.transform, target.width(), target.height());
  if (r.width == 0) return Ok{};

  if (b.width != target.width() || b.height != target.height()) {
    b.width = b.height = 0;
    b.layer = {};  // a final render's layer is not kept for the previews
    if (!tryAssign(b.layer, static_cast<size_t>(target.width()) * target.height(), 0U)) {
      return makeError("out of memory for a " + std::to_string(target.width()) + " x " +
                       std::to_string(target.height()) + " vector layer");
    }
    b.width = target.width();
    b.height = target.height();
  }
  const LayerCleaner cleaner(b, r);

  Status painted = ScenePainter::paint(b.scene, opt.transform, opt.quality, b.layer.data(), b.width,
                                       b.height, b.width * 4);
  if (!painted) return painted;
  // Without anti-aliasing every pixel is in or out, and fills that meet leave no seam.
  if (opt.quality != RenderQuality::Low) {
    Status closed = SeamCloser::close(b.scene, opt.transform, b.layer.data(), b.width, r);
    if (!closed) return closed;
  }
  return target.transparent() ? compositeTransparent(b, r, target, opt)
                              : compositeOpaque(b, r, target, opt);
}

}  // namespace vexelon
