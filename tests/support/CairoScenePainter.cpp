/*
 * Draws vector graphics into a bitmap by two routes that share the path building. cairoRasterize
 * lets cairo paint the scene into a transparent layer and blend that layer onto the target.
 * coverageReference takes only shape coverage from cairo, on a mask up to 8 times finer, and does
 * the colours, layering and blending itself in doubles. In both, the scene and its transform are
 * prepared first, the items are painted in scene order, and the drawing's alpha and blend mode are
 * applied once, to the finished layer.
 */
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

// The shift picks the channel: 16 for red, 8 for green, 0 for blue. In 0xFF8000 a shift of 8 gives
// 128 / 255, about 0.502.
double channel(uint32_t rgb, int shift) {
  return static_cast<double>((rgb >> shift) & 0xFF) / 255.0;
}

// Twice the signed area of the triangle o, a, b; only its sign is used. (0, 0), (1, 0), (0, 1)
// gives 1, and swapping the last two gives -1.
double cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Builds cairo paths from the scene, in target pixels.
class PathBuilder {
 public:
  // Path points are transformed by hand while cairo stays at the identity. The matrices here serve
  // the exceptions: the full one for circles, the linear one for scaled pens and the inverse for
  // gradients. The transform must be invertible, which sceneToDraw checks beforehand. The scene is
  // held by reference and has to outlive the builder.
  PathBuilder(cairo_t* cr, const VectorScene& scene, const Matrix& m) : _cr(cr), _s(scene), _m(m) {
    cairo_matrix_init(&_full, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_matrix_init(&_linear, m.a, m.b, m.c, m.d, 0, 0);
    _inverse = _full;
    cairo_matrix_invert(&_inverse);
    // A negative determinant means that the transform mirrors, which reverses the direction in
    // which circles turn.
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
    // Corners (0, 0), (0, 1), (1, 0) give -1, so the last two are swapped and the triangle turns
    // the other way.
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
      // The sum used as scale is an upper bound: plain scaling by 2 gives 4, so a radius above
      // 1,000,000 is left out. The whole circle is skipped because, unlike a point, it cannot be
      // clamped.
      if (c.radius * _maxScale > MAX_COORD) return;
      // Drawn through the transform so that a stretched circle becomes the matching ellipse,
      // turning the positive way in target pixels like the triangles.
      cairo_set_matrix(_cr, &_full);
      // Starts a separate part of the path; otherwise the arc would be joined by a line to the
      // point where the last contour ended.
      cairo_new_sub_path(_cr);
      if (_flips) {
        cairo_arc_negative(_cr, c.start.x, c.start.y, c.radius, 0, -2 * std::numbers::pi);
      } else {
        cairo_arc(_cr, c.start.x, c.start.y, c.radius, 0, 2 * std::numbers::pi);
      }
      cairo_close_path(_cr);
      // The path keeps its target pixels when the matrix changes. The identity has to return
      // because every other point is handed over already transformed.
      cairo_identity_matrix(_cr);
      return;
    }
    moveTo(c.start.x, c.start.y);
    // The pen holds the end of the previous segment, which a curve needs as its starting point
    // because segments store only their control and end points.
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
    // Closing joins the last segment to the first; an open contour keeps two ends, which receive
    // caps when stroked.
    if (close) cairo_close_path(_cr);
  }

  void fillContours(const VectorScene::Fill& f) {
    // All contours go into one path, so that the even-odd rule can cut one out of another as a
    // hole.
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
    // Clamping bends lines that lead far outside, but keeps their coordinates from wrapping around
    // into the picture.
    const Point p = _m.transformPoint({x, y});
    return {std::clamp(p.x, -MAX_COORD, MAX_COORD), std::clamp(p.y, -MAX_COORD, MAX_COORD)};
  }
  void moveTo(double x, double y) {
    const Point p = device(x, y);
    cairo_move_to(_cr, p.x, p.y);
  }
  // A quadratic curve is the cubic whose controls lie 2/3 of the way to its control point.
  void curveTo(Point from, double cx, double cy, double x, double y) {
    // The points are transformed first, which is allowed because an affine transform keeps the 2/3
    // ratio. From 0 over control 3 to 6, the cubic's controls are 2 and 4.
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
  Painter(cairo_t* cr, const VectorScene& scene, const Matrix& m, double pixel)
      : PathBuilder(cr, scene, m), _pixel(pixel) {}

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
          // Advancing the outer index marks the triangle as drawn. If the second of three
          // triangles of one colour has strokes, the first two merge and the third starts a new
          // fill, so that it lies above those strokes.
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
      // An invisible fill drops its path without painting, but the strokes that belong to it are
      // still drawn below.
      if (f.gradient || f.alpha > 0) {
        cairo_fill(_cr);
      } else {
        cairo_new_path(_cr);
      }
      // After merging, only the last triangle can have strokes, since the loop stops at the first
      // one that does.
      const VectorScene::Fill& last = _s.fills[order[i].index];
      for (uint32_t k = 0; k < last.strokeCount; ++k) stroke(_s.strokes[last.firstStroke + k]);
    }
  }

 private:
  double _pixel;  // how many layer pixels a target pixel is wide

  // Sets the source while the user space is the target's, so the pattern carries the transform.
  void gradientSource(const GradientFill& g) {
    // A gradient without length has no direction to run in, so the end colour fills everything.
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
    // cairo's pattern matrix leads from user space to the pattern, the opposite of the drawing's
    // transform, hence the inverse.
    cairo_pattern_set_matrix(p, &_inverse);
    cairo_set_source(_cr, p);
    // The context holds its own reference to the pattern, so this releases only ours.
    cairo_pattern_destroy(p);
  }

  void stroke(const VectorScene::Stroke& st) {
    const LineStyle& ls = _s.styles[st.style];
    // A gradient line is skipped only when both ends are invisible; alphas of 0 and 0.5 still
    // leave something to draw.
    if (ls.gradient ? (ls.gradientFill.alpha0 <= 0 && ls.gradientFill.alpha1 <= 0)
                    : ls.alpha <= 0) {
      return;
    }
    cairo_new_path(_cr);
    contour(st.path, _s.strokeSegments, st.closing == VectorScene::Closing::Join);
    // This closing draws the last line without joining it to the start, so both ends keep their
    // caps.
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
      // The matrix in force at the stroke shapes the pen, so uneven scaling makes it an ellipse.
      // The source was set earlier, under the identity, and does not move with this change.
      cairo_set_matrix(_cr, &_linear);
      cairo_set_line_width(_cr, ls.thickness);
    }
    cairo_stroke(_cr);
    cairo_identity_matrix(_cr);
  }
};

Status finish(cairo_t* cr, cairo_surface_t* surface, const char* what) {
  // A cairo context keeps its first error, so one check here covers all the drawing before it. The
  // status is read before the context goes, and the flush completes the pixels in the caller's
  // memory. Both objects are used up: callers must not touch them again.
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
                  int pixel, uint32_t* pixels, int width, int height) {
  // cairo draws straight into the caller's array, as premultiplied colours in 32-bit words. The
  // array needs width * height entries and must live until finish has released the surface.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, antialiasFor(quality));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) Painter(cr, scene, transform, pixel).run();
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

// Coverage from cairo, compositing of our own in doubles.
class CoverageComposer : public PathBuilder {
 public:
  // The base class gets the fine transform, so paths are in mask samples. The unit transform is
  // inverted, to lead from a target pixel back to the drawing when a gradient is evaluated.
  CoverageComposer(cairo_t* cr, cairo_surface_t* mask, const VectorScene& scene, const Matrix& fine,
                   const Matrix& unit, int k, int w, int h)
      : PathBuilder(cr, scene, fine), _mask(mask), _unitInverse(unit), _k(k), _w(w), _h(h) {
    _unitInverse.invert();
    const size_t n = static_cast<size_t>(w) * h;
    layer.assign(n * 4, 0);
    _runColor.assign(n * 3, 0);
    _runCover.assign(n, 0);
  }

  std::vector<double> layer;  // premultiplied r, g, b, a

  void run() {
    for (const VectorScene::Item& item : _s.order) {
      if (!item.fill) {
        // Whatever is not an opaque fill must first flush the open run into the layer, or it would
        // end up beneath fills that come before it.
        endRun();
        stroke(_s.strokes[item.index]);
        continue;
      }
      const VectorScene::Fill& f = _s.fills[item.index];
      cairo_new_path(_cr);
      if (f.triangle) {
        triangle(f.corners);
        cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_WINDING);
      } else {
        fillContours(f);
        cairo_set_fill_rule(_cr, CAIRO_FILL_RULE_EVEN_ODD);
      }
      // Opaque fills are summed instead of laid over each other. Two neighbours that each cover
      // half a pixel would give 0.5 + 0.5 * 0.5 = 0.75 by layering, with the ground showing
      // through the seam; summed they give 1.
      if (f.opaque()) {
        // Triangles and other fills sum in runs of their own.
        if (f.triangle != _runOfTriangles) endRun();
        _runOfTriangles = f.triangle;
        const double c[3] = {channel(f.color, 16), channel(f.color, 8), channel(f.color, 0)};
        cover(false, [&](int i, int, int, double a) { addToRun(i, a, c); });
      } else {
        endRun();
        if (f.gradient || f.alpha > 0) {
          cover(false, [&](int i, int x, int y, double a) { over(i, a, paintAt(f, x, y)); });
        } else {
          cairo_new_path(_cr);
        }
      }
      if (f.strokeCount == 0) continue;
      // The fill has to be in the layer before its own strokes go on top.
      endRun();
      for (uint32_t n = 0; n < f.strokeCount; ++n) stroke(_s.strokes[f.firstStroke + n]);
    }
    endRun();
  }

 private:
  struct Rgba {
    double c[4];
  };

  // Reduces an alpha to 8 bits by way of 16: 0.5 becomes 32768, then 128, and so 128 / 255 or
  // about 0.502, while 1 stays exactly 1.
  static double opacity(double a) {
    return static_cast<double>(static_cast<int>(a * 65535 + 0.5) >> 8) / 255;
  }

  Rgba solid(uint32_t rgb, double alpha) const {
    const double a = opacity(alpha);
    return {{channel(rgb, 16) * a, channel(rgb, 8) * a, channel(rgb, 0) * a, a}};
  }

  Rgba gradientAt(const GradientFill& g, int x, int y) const {
    const double vx = g.end.x - g.start.x, vy = g.end.y - g.start.y;
    const double len2 = vx * vx + vy * vy;
    // Written as a negation so that a length that is not a number also takes the end colour
    // instead of going into the division.
    if (!(len2 > 0)) return solid(g.color1, g.alpha1);
    const Point q = _unitInverse.transformPoint({x + 0.5, y + 0.5});
    // Projects the pixel's centre onto the gradient's axis and clamps to its ends. With an axis
    // from (0, 0) to (100, 0) and no transform, pixel 24 gives 24.5 / 100 = 0.245.
    const double t = std::clamp(((q.x - g.start.x) * vx + (q.y - g.start.y) * vy) / len2, 0.0, 1.0);
    const double a = opacity(g.alpha0) + (opacity(g.alpha1) - opacity(g.alpha0)) * t;
    Rgba r{};
    for (int k = 0; k < 3; ++k) {
      const double c0 = channel(g.color0, 16 - 8 * k), c1 = channel(g.color1, 16 - 8 * k);
      // Colours are interpolated unpremultiplied and multiplied by the interpolated alpha
      // afterwards.
      r.c[k] = (c0 + (c1 - c0) * t) * a;
    }
    r.c[3] = a;
    return r;
  }

  Rgba paintAt(const VectorScene::Fill& f, int x, int y) const {
    return f.gradient ? gradientAt(f.gradientFill, x, y) : solid(f.color, f.alpha);
  }

  void over(int i, double a, const Rgba& p) {
    double* l = &layer[static_cast<size_t>(i) * 4];
    // Coverage and opacity together decide how much of the layer remains: half coverage at alpha
    // 0.5 keeps 1 - 0.25 = 0.75. The paint is already premultiplied, so it is weighted by coverage
    // alone.
    const double keep = 1 - a * p.c[3];
    for (int k = 0; k < 4; ++k) l[k] = a * p.c[k] + keep * l[k];
  }

  void addToRun(int i, double a, const double* c) {
    _runOpen = true;
    // Parts that fit beside each other add up, as 0.5 and 0.5 make 1. A sum above the limit means
    // a real overlap, and the later fill is laid over the earlier: 0.5 on a full pixel keeps
    // coverage 1 and replaces half the colour.
    double& covered = _runCover[i];
    double* s = &_runColor[static_cast<size_t>(i) * 3];
    // cairo's 8-bit coverage of the parts of a shared pixel can pass 1 by a little.
    if (covered + a <= 1.02) {
      for (int k = 0; k < 3; ++k) s[k] += a * c[k];
      covered += a;
    } else {
      for (int k = 0; k < 3; ++k) s[k] = a * c[k] + (1 - a) * s[k];
      covered = a + (1 - a) * covered;
    }
  }

  void endRun() {
    // Saves a pass over the whole picture when nothing has been added since the last flush.
    if (!_runOpen) return;
    _runOpen = false;
    for (size_t i = 0; i < _runCover.size(); ++i) {
      double covered = _runCover[i];
      if (covered <= 0) continue;
      double* s = &_runColor[i * 3];
      double scale = 1;
      // A sum of 1.01 is brought back to 1, and the colour is divided by the same amount so that
      // it does not come out too bright.
      if (covered > 1) {
        scale = 1 / covered;
        covered = 1;
      }
      double* l = &layer[i * 4];
      for (int k = 0; k < 3; ++k) l[k] = s[k] * scale + (1 - covered) * l[k];
      l[3] = covered + (1 - covered) * l[3];
      // The sums are cleared as they are read, so the next run starts from zero.
      s[0] = s[1] = s[2] = 0;
      _runCover[i] = 0;
    }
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
    cairo_set_line_cap(_cr,
                       ls.caps == CapsStyle::None ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    if (ls.thickness == 0) {
      // Widths count mask samples here, so a hairline one target pixel wide is as many samples
      // wide as the mask is fine.
      cairo_set_line_width(_cr, _k);
    } else if (ls.scaleMode == LineScaleMode::None) {
      cairo_set_line_width(_cr, ls.thickness * _k);
    } else {
      // Scaled lines keep a round pen, widened by the square root of the area scale, which already
      // includes the mask's factor. Unscaled at factor 8 the determinant is 64, so a thickness of
      // 3 gives 24 samples, or 3 target pixels.
      const double det = std::abs(_m.a * _m.d - _m.b * _m.c);
      cairo_set_line_width(_cr, ls.thickness * std::sqrt(det));
    }
    cover(true, [&](int i, int x, int y, double a) {
      over(i, a, ls.gradient ? gradientAt(ls.gradientFill, x, y) : solid(ls.color, ls.alpha));
    });
  }

  // Paints the current path into the fine mask and hands each target pixel's coverage on.
  template <typename F>
  void cover(bool stroke, F&& use) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (stroke) {
      // The extents have to be taken first, because painting clears the path.
      cairo_stroke_extents(_cr, &x0, &y0, &x1, &y1);
      cairo_stroke(_cr);
    } else {
      cairo_fill_extents(_cr, &x0, &y0, &x1, &y1);
      cairo_fill(_cr);
    }
    cairo_surface_flush(_mask);
    unsigned char* data = cairo_image_surface_get_data(_mask);
    const int stride = cairo_image_surface_get_stride(_mask);
    // Only target pixels near the shape are visited, with one to spare on each side and cut to the
    // picture. An extent starting at sample 20 with factor 8 gives floor(2.5) - 1 = 1.
    const int px0 = std::max(0, static_cast<int>(std::floor(x0 / _k)) - 1);
    const int py0 = std::max(0, static_cast<int>(std::floor(y0 / _k)) - 1);
    const int px1 = std::min(_w, static_cast<int>(std::ceil(x1 / _k)) + 1);
    const int py1 = std::min(_h, static_cast<int>(std::ceil(y1 / _k)) + 1);
    for (int y = py0; y < py1; ++y) {
      for (int x = px0; x < px1; ++x) {
        int sum = 0;
        for (int j = 0; j < _k; ++j) {
          unsigned char* row = data + static_cast<size_t>(y * _k + j) * stride + x * _k;
          for (int i = 0; i < _k; ++i) {
            sum += row[i];
            // Each sample is wiped once counted, so the mask is empty for the next shape without
            // clearing all of it.
            row[i] = 0;
          }
        }
        // A full pixel at factor 8 sums to 255 * 64 = 16320 and gives coverage 1. Uncovered pixels
        // are not handed on.
        if (sum > 0) use(y * _w + x, x, y, sum / (255.0 * _k * _k));
      }
    }
    // The samples were changed behind cairo's back, so it has to be told before it draws again.
    cairo_surface_mark_dirty(_mask);
  }

  cairo_surface_t* _mask;
  Matrix _unitInverse;
  int _k, _w, _h;
  std::vector<double> _runColor, _runCover;
  bool _runOpen = false;
  bool _runOfTriangles = false;
};

// The drawing's scene and its transform to the target's pixels; false when nothing is drawn.
bool sceneToDraw(const Graphics& graphics, const RasterOptions& options, VectorScene& scene,
                 Matrix& m) {
  m = options.transform;
  // Moves the origin to the target's first pixel: with an originX of 100, a point that the
  // transform puts at 130 is drawn at 30.
  m.translate(-options.originX, -options.originY);
  Matrix inverse = m;
  // An invisible drawing, or one flattened by its transform, counts as nothing to draw. Both
  // callers then return success and leave the target untouched.
  if (graphics.empty() || options.alpha <= 0 || !inverse.invert()) return false;
  scene.build(graphics.ops());
  return !scene.empty();
}

}  // namespace

Status cairoRasterize(const Graphics& graphics, BitmapData& target, const RasterOptions& options) {
  if (target.empty()) return makeError("empty target");
  VectorScene scene;
  Matrix m;
  if (!sceneToDraw(graphics, options, scene, m)) return Ok{};
  const int w = target.width();
  const int h = target.height();
  std::vector<uint32_t> layer(static_cast<size_t>(w) * h, 0);
  if (Status s = paintLayer(scene, m, options.quality, 1, layer.data(), w, h); !s) {
    return s;
  }
  std::vector<uint32_t> under(layer.size());
  uint32_t* pixels = target.pixels().data();
  // cairo blends premultiplied colours, so it works on a converted copy of the target.
  for (size_t i = 0; i < under.size(); ++i) under[i] = pixel::premultiply(pixels[i]);
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(layer.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_surface_t* dst = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(under.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_t* cr = cairo_create(dst);
  cairo_set_operator(cr, operatorFor(options.blend));
  cairo_set_source_surface(cr, src, 0, 0);
  // Alpha acts on the finished layer, so shapes that overlap within the drawing do not show
  // through one another.
  cairo_paint_with_alpha(cr, std::clamp(options.alpha, 0.0, 1.0));
  Status done = finish(cr, dst, "composite");
  cairo_surface_destroy(src);
  if (!done) return done;
  for (size_t i = 0; i < under.size(); ++i) {
    // Where the layer is empty the target keeps its exact value, which the trip through
    // premultiplied colours and back could change. An opaque target gets full alpha whatever the
    // blend left.
    if (layer[i] == 0) continue;
    pixels[i] = target.transparent() ? pixel::unpremultiply(under[i]) : (under[i] | 0xFF000000U);
  }
  return Ok{};
}

Status coverageReference(const Graphics& graphics, BitmapData& target,
                         const RasterOptions& options) {
  if (target.empty()) return makeError("empty target");
  VectorScene scene;
  Matrix m;
  if (!sceneToDraw(graphics, options, scene, m)) return Ok{};
  const int w = target.width();
  const int h = target.height();
  // Low quality takes one unsmoothed sample per pixel. Otherwise each target pixel is split into 8
  // x 8 mask pixels, themselves smoothed.
  const int k = options.quality == RenderQuality::Low ? 1 : 8;
  Matrix fine = m;
  fine.scale(k, k);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w * k, h * k);
  cairo_t* cr = cairo_create(mask);
  // Medium takes the exact area as high does.
  cairo_set_antialias(
      cr, options.quality == RenderQuality::Low ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GOOD);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The mask stores only alpha, so full opacity makes each sample the plain coverage of the shape.
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  CoverageComposer composer(cr, mask, scene, fine, m, k, w, h);
  // If the mask could not be created, the context is already in error: the run is skipped and
  // finish reports it.
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) composer.run();
  if (Status s = finish(cr, mask, "coverage"); !s) return s;

  // The same reduction to 8 bits as in opacity(), applied to the whole drawing.
  const double alpha =
      static_cast<double>(static_cast<int>(std::clamp(options.alpha, 0.0, 1.0) * 65535 + 0.5) >>
                          8) /
      255;
  uint32_t* pixels = target.pixels().data();
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    const double* l = &composer.layer[i * 4];
    if (l[0] == 0 && l[1] == 0 && l[2] == 0 && l[3] == 0) continue;
    double s[4], d[4];
    for (int c = 0; c < 4; ++c) s[c] = l[c] * alpha;
    const uint32_t old = pixels[i];
    // An opaque target counts as alpha 1 whatever its top byte holds. The colours are
    // premultiplied to match the layer.
    d[3] = target.transparent() ? (old >> 24) / 255.0 : 1;
    for (int c = 0; c < 3; ++c) d[c] = ((old >> (16 - 8 * c)) & 0xFF) / 255.0 * d[3];
    switch (options.blend) {
      case BlendMode::Add:
        for (int c = 0; c < 4; ++c) d[c] = std::min(1.0, s[c] + d[c]);
        break;
      case BlendMode::Multiply:
        // Source and ground multiply only where both cover; elsewhere each shows through by
        // itself. Two opaque values of 0.5 give 0.25, and over an empty ground the source stays as
        // it is.
        for (int c = 0; c < 3; ++c) d[c] = s[c] * (1 - d[3]) + d[c] * (1 - s[3]) + s[c] * d[c];
        d[3] = s[3] + d[3] - s[3] * d[3];
        break;
      case BlendMode::Normal:
        for (int c = 0; c < 4; ++c) d[c] = s[c] + (1 - s[3]) * d[c];
        break;
    }
    const auto level = [](double v) { return pixel::toChannel(v * 255); };
    if (!target.transparent()) {
      // Straight colours are stored, so a transparent target divides by its alpha. A pixel whose
      // alpha rounds to 0 is stored as plain 0, which also keeps that division away from zero.
      pixels[i] = 0xFF000000U | level(d[0]) << 16 | level(d[1]) << 8 | level(d[2]);
    } else if (level(d[3]) == 0) {
      pixels[i] = 0;
    } else {
      pixels[i] = level(d[3]) << 24 | level(d[0] / d[3]) << 16 | level(d[1] / d[3]) << 8 |
                  level(d[2] / d[3]);
    }
  }
  return Ok{};
}

}  // namespace vexelon::testing
