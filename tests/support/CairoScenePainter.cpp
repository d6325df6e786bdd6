#include "support/CairoScenePainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/raster/PixelOps.h"
#include "platform/vector/VectorScene.h"

namespace vexelon::testing {
namespace {

// cairo keeps coordinates in 24.8 fixed point; farther than this they would wrap around.
constexpr double MAX_COORD = 4'000'000;

cairo_antialias_t antialiasFor(RenderQuality q) {
  switch (q) {
    case RenderQuality::Low:
      return CAIRO_ANTIALIAS_NONE;
    case RenderQuality::Medium:
      return CAIRO_ANTIALIAS_FAST;  // a 4 × 4 sample grid per pixel
    case RenderQuality::High:
      break;
  }
  return CAIRO_ANTIALIAS_GOOD;  // 15 sample rows per pixel, each covered exactly across
}

double channel(uint32_t rgb, int shift) {
  return static_cast<double>((rgb >> shift) & 0xFF) / 255.0;
}

double cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Builds cairo paths from the scene, in target pixels.
class PathBuilder {
 public:
  PathBuilder(cairo_t* cr, const VectorScene& scene, const Matrix& m) : _cr(cr), _s(scene), _m(m) {
    cairo_matrix_init(&_full, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_matrix_init(&_linear, m.a, m.b, m.c, m.d, 0, 0);
    _inverse = _full;
    cairo_matrix_invert(&_inverse);
    _flips = m.a * m.d - m.b * m.c < 0;
    // The largest stretch of the transform, to tell when a circle gets too large to draw.
    _maxScale = std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d);
  }

  // A triangle turning the positive way in target pixels, so that triangles sharing one
  // non-zero fill add up where they overlap instead of cancelling.
  void triangle(const std::array<Point, 3>& v) {
    const Point a = device(v[0].x, v[0].y);
    const Point b = device(v[1].x, v[1].y);
    const Point c = device(v[2].x, v[2].y);
    cairo_move_to(_cr, a.x, a.y);
    if (cross(a, b, c) >= 0) {
      cairo_line_to(_cr, b.x, b.y);
      cairo_line_to(_cr, c.x, c.y);
    } else {
      cairo_line_to(_cr, c.x, c.y);
      cairo_line_to(_cr, b.x, b.y);
    }
    cairo_close_path(_cr);
  }

  void contour(const VectorScene::Contour& c, const std::vector<VectorScene::Segment>& segments,
               bool close) {
    if (c.radius > 0) {
      if (c.radius * _maxScale > MAX_COORD) return;
      // Drawn through the transform so that a stretched circle becomes the matching ellipse,
      // turning the positive way in target pixels like the triangles.
      cairo_set_matrix(_cr, &_full);
      cairo_new_sub_path(_cr);
      if (_flips) {
        cairo_arc_negative(_cr, c.start.x, c.start.y, c.radius, 0, -2 * std::numbers::pi);
      } else {
        cairo_arc(_cr, c.start.x, c.start.y, c.radius, 0, 2 * std::numbers::pi);
      }
      cairo_close_path(_cr);
      cairo_identity_matrix(_cr);
      return;
    }
    moveTo(c.start.x, c.start.y);
    Point pen = c.start;
    for (uint32_t k = 0; k < c.count; ++k) {
      const VectorScene::Segment& s = segments[c.first + k];
      if (s.curve) {
        curveTo(pen, s.cx, s.cy, s.x, s.y);
      } else {
        lineTo(s.x, s.y);
      }
      pen = {s.x, s.y};
    }
    if (close) cairo_close_path(_cr);
  }

  void fillContours(const VectorScene::Fill& f) {
    for (uint32_t c = 0; c < f.contourCount; ++c) {
      contour(_s.contours[f.firstContour + c], _s.fillSegments, true);
    }
  }

  void lineTo(double x, double y) {
    const Point p = device(x, y);
    cairo_line_to(_cr, p.x, p.y);
  }

 protected:
  Point device(double x, double y) const {
    const Point p = _m.transformPoint({x, y});
    return {std::clamp(p.x, -MAX_COORD, MAX_COORD), std::clamp(p.y, -MAX_COORD, MAX_COORD)};
  }
  void moveTo(double x, double y) {
    const Point p = device(x, y);
    cairo_move_to(_cr, p.x, p.y);
  }
  // A quadratic curve is the cubic whose controls lie 2/3 of the way to its control point.
  void curveTo(Point from, double cx, double cy, double x, double y) {
    const Point p0 = device(from.x, from.y);
    const Point c = device(cx, cy);
    const Point p = device(x, y);
    cairo_curve_to(_cr, p0.x + (c.x - p0.x) * 2 / 3, p0.y + (c.y - p0.y) * 2 / 3,
                   p.x + (c.x - p.x) * 2 / 3, p.y + (c.y - p.y) * 2 / 3, p.x, p.y);
  }

  cairo_t* _cr;
  const VectorScene& _s;
  Matrix _m;
  cairo_matrix_t _full{};
  cairo_matrix_t _linear{};
  cairo_matrix_t _inverse{};
  bool _flips = false;
  double _maxScale = 1;
};

class Painter : public PathBuilder {
 public:
  Painter(cairo_t* cr, const VectorScene& scene, const Matrix& m, bool sumRuns, double pixel)
      : PathBuilder(cr, scene, m), _sumRuns(sumRuns), _pixel(pixel) {}

  void run() {
    const auto& order = _s.order;
    for (size_t i = 0; i < order.size(); ++i) {
      if (!order[i].fill) {
        stroke(_s.strokes[order[i].index]);
        continue;
      }
      const VectorScene::Fill& f = _s.fills[order[i].index];
      cairo_new_path(_cr);
      if (f.triangle && _sumRuns) {
        i = sumRun(i);
        continue;
      }
      if (f.triangle) {
        triangle(f.corners);
        // Consecutive opaque triangles of one colour with nothing stroked in between make one
        // fill: the same pixels, and their shared edges come out whole.
        while (_s.fills[order[i].index].strokeCount == 0 && i + 1 < order.size() &&
               order[i + 1].fill && _s.fills[order[i + 1].index].triangle &&
               _s.fills[order[i + 1].index].color == f.color) {
          ++i;
          triangle(_s.fills[order[i].index].corners);
        }
        cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
      } else {
        fillContours(f);
        cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_EVEN_ODD);
      }
      if (f.gradient) {
        gradientSource(f.gradientFill);
      } else {
        cairo_set_source_rgba(_cr, channel(f.color, 16), channel(f.color, 8), channel(f.color, 0),
                              f.alpha);
      }
      if (f.gradient || f.alpha > 0) {
        cairo_fill(_cr);
      } else {
        cairo_new_path(_cr);
      }
      const VectorScene::Fill& last = _s.fills[order[i].index];
      for (uint32_t k = 0; k < last.strokeCount; ++k) stroke(_s.strokes[last.firstStroke + k]);
    }
  }

 private:
  // Opaque triangles from order[i] on, with nothing stroked in between, added up in a group laid
  // over as one; returns the index of the last, whose strokes are painted after the group.
  size_t sumRun(size_t i) {
    const auto& order = _s.order;
    cairo_push_group(_cr);
    cairo_set_operator(_cr, CAIRO_OPERATOR_ADD);
    cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
    for (;;) {
      const VectorScene::Fill& f = _s.fills[order[i].index];
      cairo_new_path(_cr);
      triangle(f.corners);
      cairo_set_source_rgb(_cr, channel(f.color, 16), channel(f.color, 8), channel(f.color, 0));
      cairo_fill(_cr);
      if (f.strokeCount != 0 || i + 1 >= order.size() || !order[i + 1].fill ||
          !_s.fills[order[i + 1].index].triangle) {
        break;
      }
      ++i;
    }
    cairo_pop_group_to_source(_cr);
    cairo_set_operator(_cr, CAIRO_OPERATOR_OVER);
    cairo_paint(_cr);
    cairo_set_source_rgb(_cr, 0, 0, 0);
    const VectorScene::Fill& last = _s.fills[order[i].index];
    for (uint32_t k = 0; k < last.strokeCount; ++k) stroke(_s.strokes[last.firstStroke + k]);
    return i;
  }

  bool _sumRuns;
  double _pixel;  // how many layer pixels a target pixel is wide

  // Sets the source while the user space is the target's, so the pattern carries the transform.
  void gradientSource(const GradientFill& g) {
    if (g.start.x == g.end.x && g.start.y == g.end.y) {
      cairo_set_source_rgba(_cr, channel(g.color1, 16), channel(g.color1, 8), channel(g.color1, 0),
                            g.alpha1);
      return;
    }
    cairo_pattern_t* p = cairo_pattern_create_linear(g.start.x, g.start.y, g.end.x, g.end.y);
    cairo_pattern_add_color_stop_rgba(p, 0, channel(g.color0, 16), channel(g.color0, 8),
                                      channel(g.color0, 0), g.alpha0);
    cairo_pattern_add_color_stop_rgba(p, 1, channel(g.color1, 16), channel(g.color1, 8),
                                      channel(g.color1, 0), g.alpha1);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_matrix(p, &_inverse);
    cairo_set_source(_cr, p);
    cairo_pattern_destroy(p);
  }

  void stroke(const VectorScene::Stroke& st) {
    const LineStyle& ls = _s.styles[st.style];
    if (ls.gradient ? (ls.gradientFill.alpha0 <= 0 && ls.gradientFill.alpha1 <= 0)
                    : ls.alpha <= 0) {
      return;
    }
    cairo_new_path(_cr);
    contour(st.path, _s.strokeSegments, st.closing == VectorScene::Closing::Join);
    if (st.closing == VectorScene::Closing::Line) lineTo(st.closeTo.x, st.closeTo.y);
    if (ls.gradient) {
      gradientSource(ls.gradientFill);
    } else {
      cairo_set_source_rgba(_cr, channel(ls.color, 16), channel(ls.color, 8), channel(ls.color, 0),
                            ls.alpha);
    }
    cairo_set_line_cap(_cr,
                       ls.caps == CapsStyle::None ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    // The path is already in target pixels; only the pen is measured in the user space, which
    // is the target's for hairlines and unscaled widths and the drawing's for scaled ones.
    if (ls.thickness == 0) {
      cairo_set_line_width(_cr, _pixel);
    } else if (ls.scaleMode == LineScaleMode::None) {
      cairo_set_line_width(_cr, ls.thickness * _pixel);
    } else {
      cairo_set_matrix(_cr, &_linear);
      cairo_set_line_width(_cr, ls.thickness);
    }
    cairo_stroke(_cr);
    cairo_identity_matrix(_cr);
  }
};

Status finish(cairo_t* cr, cairo_surface_t* surface, const char* what) {
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return makeError(std::string("could not draw the ") + what + ": " +
                     cairo_status_to_string(status));
  }
  return Ok{};
}

Status paintLayer(const VectorScene& scene, const Matrix& transform, RenderQuality quality,
                  bool sumRuns, int pixel, uint32_t* pixels, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, antialiasFor(quality));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) Painter(cr, scene, transform, sumRuns, pixel).run();
  return finish(cr, surface, "vector layer");
}

cairo_operator_t operatorFor(BlendMode mode) {
  switch (mode) {
    case BlendMode::Add:
      return CAIRO_OPERATOR_ADD;
    case BlendMode::Multiply:
      return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Normal:
      break;
  }
  return CAIRO_OPERATOR_OVER;
}

}  // namespace

Status cairoRasterize(const Graphics& graphics, BitmapData& target, const RasterOptions& options,
                      bool sumRuns) {
  if (target.empty()) return makeError("empty target");
  Matrix m = options.transform;
  m.translate(-options.originX, -options.originY);
  Matrix inverse = m;
  if (graphics.empty() || options.alpha <= 0 || !inverse.invert()) return Ok{};
  VectorScene scene;
  scene.build(graphics.ops());
  if (scene.empty()) return Ok{};
  const int w = target.width();
  const int h = target.height();
  // Anti-aliased layers are drawn 4 × 4 times finer and averaged down: cairo's coverage comes
  // from 15 sample rows a pixel, too coarse along nearly level edges to be a reference.
  const int k = options.quality == RenderQuality::Low ? 1 : 4;
  Matrix fine = m;
  fine.scale(k, k);
  std::vector<uint32_t> big(static_cast<size_t>(w) * k * h * k, 0);
  if (Status s = paintLayer(scene, fine, options.quality, sumRuns, k, big.data(), w * k, h * k);
      !s) {
    return s;
  }
  std::vector<uint32_t> layer(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i) {
          const uint32_t p = big[static_cast<size_t>(y * k + j) * w * k + x * k + i];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        out |= ((sum[c] + static_cast<uint32_t>(k * k) / 2) / static_cast<uint32_t>(k * k))
               << (8 * c);
      }
      layer[static_cast<size_t>(y) * w + x] = out;
    }
  }
  std::vector<uint32_t> under(layer.size());
  uint32_t* pixels = target.pixels().data();
  for (size_t i = 0; i < under.size(); ++i) under[i] = pixel::premultiply(pixels[i]);
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(layer.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_surface_t* dst = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(under.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_t* cr = cairo_create(dst);
  cairo_set_operator(cr, operatorFor(options.blend));
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_paint_with_alpha(cr, std::clamp(options.alpha, 0.0, 1.0));
  Status done = finish(cr, dst, "composite");
  cairo_surface_destroy(src);
  if (!done) return done;
  for (size_t i = 0; i < under.size(); ++i) {
    if (layer[i] == 0) continue;
    pixels[i] = target.transparent() ? pixel::unpremultiply(under[i]) : (under[i] | 0xFF000000U);
  }
  return Ok{};
}

}  // namespace vexelon::testing
