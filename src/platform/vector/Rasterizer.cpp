#include "platform/vector/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/raster/PixelOps.h"
#include "platform/vector/LayerPainter.h"
#include "platform/vector/PreparedLayer.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {
namespace {

// Anti-aliasing and curve flattening can reach a little past the exact bounds.
constexpr double BOUNDS_MARGIN = 2;
// The layer is painted a strip of rows at a time, small enough to stay in the cache.
constexpr int64_t STRIP_PIXELS = 32768;
constexpr int MAX_STRIP_ROWS = 32;

// What a render keeps between calls, one set per thread: several threads may draw bands of one
// drawing at once.
struct Buffers {
  VectorScene scene;
  LayerPainter painter;
};

Buffers& buffers() {
  thread_local Buffers b;
  return b;
}

bool finiteMatrix(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

// The picture pixels the scene can touch: x0, y0, x1, y1.
struct Extent {
  double x0, y0, x1, y1;
};

Extent extent(const VectorScene& s, const Matrix& m) {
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
  return {std::floor(x0 - margin), std::floor(y0 - margin), std::ceil(x1 + margin),
          std::ceil(y1 + margin)};
}

// The part of the extent inside the window; empty when none.
Rect bounds(const Extent& e, const Rect& window) {
  const double x0 = std::max(e.x0, static_cast<double>(window.x));
  const double y0 = std::max(e.y0, static_cast<double>(window.y));
  const double x1 = std::min(e.x1, static_cast<double>(window.x) + window.width);
  const double y1 = std::min(e.y1, static_cast<double>(window.y) + window.height);
  if (!(x1 > x0 && y1 > y0)) return {};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

// An opacity as the 8-bit pictures keep it (see LayerPainter).
float layerOpacity(double a) {
  return static_cast<float>(static_cast<int>(a * 65535 + 0.5) >> 8) / 255;
}

float unit(uint32_t p, int shift) {
  return static_cast<float>((p >> shift) & 0xFF) * (1.0F / 255);
}

uint32_t level(float v) {
  return pixel::toChannel(static_cast<double>(v) * 255);
}

// One premultiplied layer pixel s (already scaled by the layer's opacity) onto the target's
// premultiplied d, by the blend mode; separable, as in the PDF blend modes.
template <BlendMode MODE>
void blend(const float* s, float* d) {
  if constexpr (MODE == BlendMode::Add) {
    for (int k = 0; k < 4; ++k) d[k] = std::min(1.0F, s[k] + d[k]);
  } else if constexpr (MODE == BlendMode::Multiply) {
    for (int k = 0; k < 3; ++k) d[k] = s[k] * (1 - d[3]) + d[k] * (1 - s[3]) + s[k] * d[k];
    d[3] = s[3] + d[3] - s[3] * d[3];
  } else {
    for (int k = 0; k < 4; ++k) d[k] = s[k] + (1 - s[3]) * d[k];
  }
}

// One strip row's layer pixels [x0, x1) laid onto the target's row; the mode and whether the
// target has alpha are fixed for the whole layer, so they are chosen once, outside the loop.
template <BlendMode MODE, bool TRANSPARENT>
void compositeRow(const float* layer, uint32_t* row, int x0, int x1, float alpha) {
  for (int x = x0; x < x1; ++x) {
    const float* l = layer + static_cast<size_t>(x) * 4;
    if (l[0] == 0 && l[1] == 0 && l[2] == 0 && l[3] == 0) continue;
    const float s[4] = {l[0] * alpha, l[1] * alpha, l[2] * alpha, l[3] * alpha};
    const uint32_t old = row[x];
    float d[4] = {unit(old, 16), unit(old, 8), unit(old, 0), 1};
    if constexpr (TRANSPARENT) {
      d[3] = unit(old, 24);
      for (int k = 0; k < 3; ++k) d[k] *= d[3];
    }
    blend<MODE>(s, d);
    if constexpr (!TRANSPARENT) {
      row[x] = 0xFF000000U | level(d[0]) << 16 | level(d[1]) << 8 | level(d[2]);
    } else {
      const uint32_t a = level(d[3]);
      if (a == 0) {
        row[x] = 0;
        continue;
      }
      const float k = 1 / d[3];
      row[x] = a << 24 | level(d[0] * k) << 16 | level(d[1] * k) << 8 | level(d[2] * k);
    }
  }
}

using CompositeRow = void (*)(const float*, uint32_t*, int, int, float);

template <bool TRANSPARENT>
CompositeRow compositeRowFor(BlendMode mode) {
  switch (mode) {
    case BlendMode::Add:
      return compositeRow<BlendMode::Add, TRANSPARENT>;
    case BlendMode::Multiply:
      return compositeRow<BlendMode::Multiply, TRANSPARENT>;
    case BlendMode::Normal:
      break;
  }
  return compositeRow<BlendMode::Normal, TRANSPARENT>;
}

// Lays the strip's layer onto the target rows it covers, whose pixel (0, 0) is the picture's
// (ox, oy), and clears the layer.
void composite(LayerPainter& p, const Rect& strip, BitmapData& target, int ox, int oy,
               const RasterOptions& options) {
  const float alpha = layerOpacity(options.alpha);
  const CompositeRow lay = target.transparent() ? compositeRowFor<true>(options.blend)
                                                : compositeRowFor<false>(options.blend);
  uint32_t* pixels = target.pixels().data();
  for (int y = 0; y < strip.height; ++y) {
    const int x0 = p.first(y);
    const int x1 = p.end(y);
    if (x0 >= x1) continue;
    uint32_t* row =
        pixels + static_cast<size_t>(strip.y + y - oy) * target.width() + (strip.x - ox);
    lay(p.pixel(0, y), row, x0, x1, alpha);
  }
  p.clearTouched();
}

// The scene drawn into the target, placed by `plan` when one is given (made for the options'
// transform), else afresh.
Status draw(const VectorScene& scene, const LayerPlan* plan, BitmapData& target,
            const RasterOptions& options) {
  if (target.empty()) return makeError("cannot draw into an empty picture");
  if (!finiteMatrix(options.transform)) return makeError("the drawing transform is not finite");
  if (std::isnan(options.alpha)) return makeError("the layer opacity is not a number");
  RasterOptions opt = options;
  opt.alpha = std::clamp(opt.alpha, 0.0, 1.0);
  Matrix inverse = opt.transform;
  // A singular transform flattens everything to a line: nothing covers a pixel.
  if (scene.empty() || opt.alpha == 0 || !inverse.invert()) return Ok{};
  // The window must lie in the int range so that every picture column has a number.
  if (static_cast<int64_t>(options.originX) + target.width() > INT32_MAX ||
      static_cast<int64_t>(options.originY) + target.height() > INT32_MAX) {
    return makeError("the picture's window reaches past the largest pixel number");
  }

  Buffers& b = buffers();
  const Rect window{options.originX, options.originY, target.width(), target.height()};
  const Extent e = extent(scene, opt.transform);
  const Rect r = bounds(e, window);
  if (r.width == 0) return Ok{};

  if (plan != nullptr) {
    b.painter.prepare(scene, *plan, opt.quality);
  } else {
    b.painter.prepare(scene, opt.transform, opt.quality);
  }
  // The strips' height follows from the drawing's width, not the window's (see divide).
  const double span = e.x1 - e.x0;
  const double width =
      std::isnan(span) ? STRIP_PIXELS : std::clamp(span, 1.0, static_cast<double>(STRIP_PIXELS));
  const int rows = static_cast<int>(
      std::clamp<int64_t>(STRIP_PIXELS / static_cast<int64_t>(width), 1, MAX_STRIP_ROWS));
  b.painter.divide(r.y, r.height, rows);
  // Over an opaque picture at full opacity the layer would change nothing on the way.
  const bool direct =
      !target.transparent() && opt.blend == BlendMode::Normal && layerOpacity(opt.alpha) == 1;
  for (size_t k = 0; k < b.painter.strips(); ++k) {
    const Rect strip = b.painter.strip(k, r.x, r.width);
    uint32_t* origin = direct ? target.pixels().data() +
                                    static_cast<size_t>(strip.y - window.y) * target.width() +
                                    (strip.x - window.x)
                              : nullptr;
    if (Status s = b.painter.paint(strip, origin, target.width()); !s) {
      b.painter.clearTouched();
      return s;
    }
    if (!direct) composite(b.painter, strip, target, window.x, window.y, opt);
  }
  return Ok{};
}

}  // namespace

void PreparedLayer::make(const Graphics& graphics, const Matrix& transform) {
  _scene.build(graphics.ops());
  _plan.make(_scene, transform);
}

void PreparedLayer::clear() {
  _scene.build({});
  _plan.make(_scene, Matrix{});
}

Status rasterize(const Graphics& graphics, BitmapData& target, const RasterOptions& options) {
  Buffers& b = buffers();
  b.scene.build(graphics.ops());
  return draw(b.scene, nullptr, target, options);
}

Status rasterize(const PreparedLayer& layer, BitmapData& target, const RasterOptions& options) {
  const Matrix& m = layer.transform();
  const Matrix& t = options.transform;
  const bool same =
      m.a == t.a && m.b == t.b && m.c == t.c && m.d == t.d && m.tx == t.tx && m.ty == t.ty;
  return draw(layer.scene(), same ? &layer.plan() : nullptr, target, options);
}

}  // namespace vexelon
