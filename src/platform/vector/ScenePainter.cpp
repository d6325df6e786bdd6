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
  using PathBuilder::PathBuilder;

  void run() {
    const auto& order = _s.order;
    for (size_t i = 0; i < order.size(); ++i) {
      if (!order[i].fill) {
        stroke(_s.strokes[order[i].index]);
        continue;
      }
      const VectorScene::Fill& f = _s.fills[order[i].index];
      cairo_new_path(_cr);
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
};

// Every opaque fill of one contour but a triangle goes into one non-zero path, turned the
// positive way; a fill of several contours keeps its own even-odd fill. A mask without
// anti-aliasing is the union of its parts in any order.
class MaskPainter : public PathBuilder {
 public:
  using PathBuilder::PathBuilder;

  void run() {
    cairo_set_source_rgba(_cr, 0, 0, 0, 1);
    cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
    cairo_new_path(_cr);
    for (const VectorScene::Item& item : _s.order) {
      if (!item.fill) continue;
      const VectorScene::Fill& f = _s.fills[item.index];
      if (!f.opaque() || f.triangle) continue;
      if (f.contourCount == 1) {
        const VectorScene::Contour& c = _s.contours[f.firstContour];
        if (turnsNegative(c)) {
          reversed(c);
        } else {
          contour(c, _s.fillSegments, true);
        }
      } else {
        cairo_fill(_cr);
        fillContours(f);
        cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(_cr);
        cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
      }
    }
    cairo_fill(_cr);
  }

 private:
  // The sign of the contour's area in target pixels, its control points taken as corners.
  bool turnsNegative(const VectorScene::Contour& c) const {
    if (c.radius > 0) return false;
    double area = 0;
    Point prev = device(c.start.x, c.start.y);
    const Point first = prev;
    const auto add = [&](Point p) {
      area += prev.x * p.y - p.x * prev.y;
      prev = p;
    };
    for (uint32_t k = 0; k < c.count; ++k) {
      const VectorScene::Segment& s = _s.fillSegments[c.first + k];
      if (s.curve) add(device(s.cx, s.cy));
      add(device(s.x, s.y));
    }
    add(first);
    return area < 0;
  }

  // The contour run backwards; a quadratic curve keeps its control point.
  void reversed(const VectorScene::Contour& c) {
    const VectorScene::Segment* s = &_s.fillSegments[c.first];
    const auto pointBefore = [&](uint32_t k) {
      return k == 0 ? c.start : Point{s[k - 1].x, s[k - 1].y};
    };
    moveTo(s[c.count - 1].x, s[c.count - 1].y);
    for (uint32_t k = c.count; k-- > 0;) {
      const Point to = pointBefore(k);
      if (s[k].curve) {
        curveTo({s[k].x, s[k].y}, s[k].cx, s[k].cy, to.x, to.y);
      } else {
        lineTo(to.x, to.y);
      }
    }
    cairo_close_path(_cr);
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

}  // namespace

Status ScenePainter::paint(const VectorScene& scene, const Matrix& transform, RenderQuality quality,
                           uint32_t* pixels, int width, int height, int strideBytes) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, strideBytes);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, antialiasFor(quality));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) Painter(cr, scene, transform).run();
  return finish(cr, surface, "vector layer");
}

Status ScenePainter::paintOpaqueMask(const VectorScene& scene, const Matrix& transform,
                                     uint8_t* mask, int width, int height, int strideBytes,
                                     double originX, double originY) {
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(mask, CAIRO_FORMAT_A8, width, height, strideBytes);
  cairo_surface_set_device_offset(surface, -originX, -originY);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) MaskPainter(cr, scene, transform).run();
  return finish(cr, surface, "coverage mask");
}

}  // namespace vexelon
