#include "platform/vector/ScenePainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace vexelon {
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
  return CAIRO_ANTIALIAS_GOOD;  // exact coverage across, 15 sample rows down
}

double channel(uint32_t rgb, int shift) {
  return static_cast<double>((rgb >> shift) & 0xFF) / 255.0;
}

class Painter {
 public:
  Painter(cairo_t* cr, const VectorScene& scene, const TriangleSeams& seams, const Matrix& m)
      : _cr(cr), _s(scene), _seams(seams), _m(m) {
    cairo_matrix_init(&_full, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_matrix_init(&_linear, m.a, m.b, m.c, m.d, 0, 0);
    _inverse = _full;
    cairo_matrix_invert(&_inverse);
    // The largest stretch of the transform, to tell when a circle gets too large to draw.
    _maxScale = std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d);
  }

  void run() {
    const auto& order = _s.order;
    for (size_t i = 0; i < order.size(); ++i) {
      if (!order[i].fill) {
        stroke(_s.strokes[order[i].index]);
        continue;
      }
      const VectorScene::Fill& f = _s.fills[order[i].index];
      cairo_new_path(_cr);
      if (!_seams.polygon(order[i].index, _poly, _count)) {
        for (uint32_t c = 0; c < f.contourCount; ++c) {
          contour(_s.contours[f.firstContour + c], _s.fillSegments, true);
        }
        cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_EVEN_ODD);
      } else {
        polygon();
        // Consecutive opaque triangles of one colour with nothing stroked in between make one
        // fill: the same pixels, and their shared edges come out whole.
        size_t last = i;
        while (_s.fills[order[last].index].strokeCount == 0 && last + 1 < order.size() &&
               order[last + 1].fill && _s.fills[order[last + 1].index].color == f.color &&
               _seams.polygon(order[last + 1].index, _poly, _count)) {
          polygon();
          ++last;
        }
        i = last;
        cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
      }
      const VectorScene::Fill& top = _s.fills[order[i].index];
      if (f.gradient) {
        gradientSource(f.gradientFill);
      } else if (f.alpha <= 0) {
        cairo_new_path(_cr);
      } else {
        cairo_set_source_rgba(_cr, channel(f.color, 16), channel(f.color, 8), channel(f.color, 0),
                              f.alpha);
      }
      if (cairo_has_current_point(_cr)) cairo_fill(_cr);
      for (uint32_t k = 0; k < top.strokeCount; ++k) stroke(_s.strokes[top.firstStroke + k]);
    }
  }

 private:
  Point device(double x, double y) const {
    const Point p = _m.transformPoint({x, y});
    return {std::clamp(p.x, -MAX_COORD, MAX_COORD), std::clamp(p.y, -MAX_COORD, MAX_COORD)};
  }
  void moveTo(double x, double y) {
    const Point p = device(x, y);
    cairo_move_to(_cr, p.x, p.y);
  }
  void lineTo(double x, double y) {
    const Point p = device(x, y);
    cairo_line_to(_cr, p.x, p.y);
  }
  // A quadratic curve is the cubic whose controls lie 2/3 of the way to its control point.
  void curveTo(Point from, double cx, double cy, double x, double y) {
    const Point p0 = device(from.x, from.y);
    const Point c = device(cx, cy);
    const Point p = device(x, y);
    cairo_curve_to(_cr, p0.x + (c.x - p0.x) * 2 / 3, p0.y + (c.y - p0.y) * 2 / 3,
                   p.x + (c.x - p.x) * 2 / 3, p.y + (c.y - p.y) * 2 / 3, p.x, p.y);
  }

  void polygon() {
    moveTo(_poly[0].x, _poly[0].y);
    for (int k = 1; k < _count; ++k) lineTo(_poly[k].x, _poly[k].y);
    cairo_close_path(_cr);
  }

  void contour(const VectorScene::Contour& c, const std::vector<VectorScene::Segment>& segments,
               bool close) {
    if (c.radius > 0) {
      if (c.radius * _maxScale > MAX_COORD) return;
      // Drawn through the transform so that a stretched circle becomes the matching ellipse.
      cairo_set_matrix(_cr, &_full);
      cairo_new_sub_path(_cr);
      cairo_arc(_cr, c.start.x, c.start.y, c.radius, 0, 2 * std::numbers::pi);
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
      cairo_set_line_width(_cr, 1);
    } else if (ls.scaleMode == LineScaleMode::None) {
      cairo_set_line_width(_cr, ls.thickness);
    } else {
      cairo_set_matrix(_cr, &_linear);
      cairo_set_line_width(_cr, ls.thickness);
    }
    cairo_stroke(_cr);
    cairo_identity_matrix(_cr);
  }

  cairo_t* _cr;
  const VectorScene& _s;
  const TriangleSeams& _seams;
  Matrix _m;
  cairo_matrix_t _full{};
  cairo_matrix_t _linear{};
  cairo_matrix_t _inverse{};
  double _maxScale = 1;
  TriangleSeams::Polygon _poly{};
  int _count = 0;
};

}  // namespace

Status ScenePainter::paint(const VectorScene& scene, const TriangleSeams& seams,
                           const Matrix& transform, RenderQuality quality, uint32_t* pixels,
                           int width, int height, int strideBytes) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, strideBytes);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, antialiasFor(quality));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) Painter(cr, scene, seams, transform).run();
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return makeError(std::string("could not draw the vector layer: ") +
                     cairo_status_to_string(status));
  }
  return Ok{};
}

}  // namespace vexelon
