/*
 * Replays recorded drawing operations into flat arrays of segments, contours, fills, strokes and
 * styles that refer to one another by index. build feeds the operations in order to a Builder,
 * whose pen, open fill, contour, style and run carry the state from one to the next. A segment
 * inside an open fill goes to its contour and, when a style is set, to a stroke as well. Closing
 * the fill completes its contours and enters it in the painting order, so finish must come last: a
 * recording may end with a fill still open.
 */
#include "platform/vector/VectorScene.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace vexelon {
namespace {

constexpr uint32_t NONE = UINT32_MAX;
// The runtime accepts widths up to this many pixels.
constexpr double MAX_THICKNESS = 255;

bool finite(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

bool same(Point a, Point b) {
  return a.x == b.x && a.y == b.y;
}

double clamp01(double v) {
  return v > 0 ? (v < 1 ? v : 1) : 0;  // NaN becomes 0
}

// The state of the drawing pen while the recording is replayed.
class Builder {
 public:
  explicit Builder(VectorScene& scene) : _s(scene) {}

  void op(const gfx::BeginFill& o) {
    closeFill();
    VectorScene::Fill f;
    f.color = o.color & 0xFFFFFF;
    f.alpha = clamp01(o.alpha);
    openFill(f);
  }
  void op(const gfx::BeginGradientFill& o) {
    closeFill();
    VectorScene::Fill f;
    f.gradient = true;
    f.gradientFill = o.fill;
    f.gradientFill.color0 &= 0xFFFFFF;
    f.gradientFill.color1 &= 0xFFFFFF;
    f.gradientFill.alpha0 = clamp01(o.fill.alpha0);
    f.gradientFill.alpha1 = clamp01(o.fill.alpha1);
    if (!finite(f.gradientFill.start.x, f.gradientFill.start.y) ||
        !finite(f.gradientFill.end.x, f.gradientFill.end.y)) {
      f.gradientFill.start = f.gradientFill.end = Point{};
    }
    openFill(f);
  }
  void op(const gfx::EndFill&) { closeFill(); }
  // Ends the run but not the fill's contour, so one contour can carry several strokes. A NaN
  // thickness turns the line off; 300 becomes 255 and −2 becomes 0.
  void op(const gfx::SetLineStyle& o) {
    endRun();
    if (std::isnan(o.style.thickness)) {
      _style = NONE;
      return;
    }
    LineStyle st = o.style;
    st.thickness = std::clamp(st.thickness, 0.0, MAX_THICKNESS);
    st.color &= 0xFFFFFF;
    st.alpha = clamp01(st.alpha);
    st.gradientFill.color0 &= 0xFFFFFF;
    st.gradientFill.color1 &= 0xFFFFFF;
    st.gradientFill.alpha0 = clamp01(st.gradientFill.alpha0);
    st.gradientFill.alpha1 = clamp01(st.gradientFill.alpha1);
    // A style equal to the last one still gets a new index, and closeFill compares indices, so
    // setting it again counts as a change.
    _style = static_cast<uint32_t>(_s.styles.size());
    _s.styles.push_back(st);
  }
  void op(const gfx::MoveTo& o) {
    if (!finite(o.x, o.y)) return;
    // Nothing is added to the bounds yet: segment includes the pen once something is drawn from
    // it.
    _contour = NONE;
    endRun();
    _pen = {o.x, o.y};
  }
  void op(const gfx::LineTo& o) {
    if (!finite(o.x, o.y)) return;
    segment(VectorScene::Segment{false, 0, 0, o.x, o.y});
  }
  void op(const gfx::CurveTo& o) {
    if (!finite(o.cx, o.cy) || !finite(o.x, o.y)) return;
    // The curve stays inside the triangle of its ends and control point, so including that point
    // bounds it, if loosely.
    include(o.cx, o.cy);
    segment(VectorScene::Segment{true, o.cx, o.cy, o.x, o.y});
  }
  void op(const gfx::Circle& o) {
    if (!finite(o.x, o.y) || !(o.r > 0) || !std::isfinite(o.r)) return;
    _contour = NONE;
    endRun();
    // For a circle, start holds the centre and count stays 0; code that reads segments must test
    // radius first.
    const VectorScene::Contour c{{o.x, o.y}, 0, 0, o.r};
    include(o.x - o.r, o.y - o.r);
    include(o.x + o.r, o.y + o.r);
    if (_fill != NONE) {
      _s.contours.push_back(c);
      ++_s.fills[_fill].contourCount;
      // _runs needs an entry for circles too, as closeFill uses one index for it and the fill's
      // contours.
      _runs.push_back({});
    }
    if (_style != NONE) {
      VectorScene::Stroke st;
      st.style = _style;
      st.path = c;
      addStroke(st);
    }
    _pen = {o.x + o.r, o.y};
  }

  void finish() { closeFill(); }

 private:
  // What the strokes of one contour of the open fill look like, to join its closing segment.
  struct ContourRuns {
    uint32_t last = NONE;      // the contour's latest stroke
    bool single = true;        // that stroke began with the contour and is its only one
    bool endsStroked = false;  // the contour's last segment belongs to that stroke
  };

  void include(double x, double y) {
    _s.minX = std::min(_s.minX, x);
    _s.minY = std::min(_s.minY, y);
    _s.maxX = std::max(_s.maxX, x);
    _s.maxY = std::max(_s.maxY, y);
  }

  // A fill owns unbroken ranges of contours and strokes from the current sizes on, so the previous
  // fill must be closed before this.
  void openFill(const VectorScene::Fill& f) {
    _fill = static_cast<uint32_t>(_s.fills.size());
    _s.fills.push_back(f);
    VectorScene::Fill& added = _s.fills.back();
    added.firstContour = static_cast<uint32_t>(_s.contours.size());
    added.firstStroke = static_cast<uint32_t>(_s.strokes.size());
    _runs.clear();
  }

  // Inside a fill the stroke is reached through the fill's range; outside, it gets its own place
  // in the painting order.
  void addStroke(const VectorScene::Stroke& st) {
    const auto index = static_cast<uint32_t>(_s.strokes.size());
    _s.strokes.push_back(st);
    if (_fill != NONE) {
      ++_s.fills[_fill].strokeCount;
    } else {
      _s.order.push_back({false, index});
    }
  }

  void endRun() { _run = NONE; }

  void segment(const VectorScene::Segment& seg) {
    include(_pen.x, _pen.y);
    include(seg.x, seg.y);
    bool startsContour = false;
    if (_fill != NONE) {
      if (_contour == NONE) {
        _contour = static_cast<uint32_t>(_s.contours.size());
        _s.contours.push_back({_pen, static_cast<uint32_t>(_s.fillSegments.size()), 0, 0});
        ++_s.fills[_fill].contourCount;
        _runs.push_back({});
        startsContour = true;
      }
      _s.fillSegments.push_back(seg);
      ++_s.contours[_contour].count;
    }
    if (_style != NONE) {
      if (_run == NONE) {
        _run = static_cast<uint32_t>(_s.strokes.size());
        VectorScene::Stroke st;
        st.style = _style;
        st.path = {_pen, static_cast<uint32_t>(_s.strokeSegments.size()), 0, 0};
        addStroke(st);
        if (_fill != NONE) {
          ContourRuns& r = _runs.back();
          // A style set after the contour's first segment, or a second run, makes this false: the
          // stroke then does not start where the contour does, and cannot simply be joined to
          // itself.
          r.single = (r.last == NONE) && startsContour;
          r.last = _run;
        }
      }
      _s.strokeSegments.push_back(seg);
      ++_s.strokes[_run].path.count;
    }
    if (_fill != NONE) _runs.back().endsStroked = _style != NONE;
    _pen = {seg.x, seg.y};
  }

  // Closes every contour of the open fill back to its start; the closing segments are stroked
  // with the style current now.
  void closeFill() {
    endRun();
    _contour = NONE;
    if (_fill == NONE) return;
    VectorScene::Fill& f = _s.fills[_fill];
    for (uint32_t i = 0; i < f.contourCount; ++i) {
      const VectorScene::Contour c = _s.contours[f.firstContour + i];
      if (c.radius > 0) continue;
      // Contours are visited in order, so the pen is left at the start of the last one that is not
      // a circle.
      const Point end = _s.endOf(c, _s.fillSegments);
      _pen = c.start;  // the closing segment ends there
      if (_style == NONE) continue;
      const ContourRuns& r = _runs[i];
      // Take (0,0) → (10,0) in one style and → (10,10) in the next. If that second style is still
      // current, its stroke is extended to (0,0) as a Line. If a third is set before the fill
      // ends, a separate stroke from (10,10) to (0,0) is added below. With one style throughout,
      // the stroke is joined to its own start.
      if (r.last != NONE && r.endsStroked && _s.strokes[r.last].style == _style) {
        VectorScene::Stroke& st = _s.strokes[r.last];
        if (r.single) {
          st.closing = VectorScene::Closing::Join;
        } else if (!same(end, c.start)) {
          st.closing = VectorScene::Closing::Line;
          st.closeTo = c.start;
        }
      } else if (!same(end, c.start)) {
        VectorScene::Stroke st;
        st.style = _style;
        st.path = {end, static_cast<uint32_t>(_s.strokeSegments.size()), 1, 0};
        _s.strokeSegments.push_back({false, 0, 0, c.start.x, c.start.y});
        // The fill must still be open here, so that this stroke is counted in its range.
        addStroke(st);
      }
    }
    if (f.contourCount > 0) {
      markTriangle(f);
      if (f.opaque()) ++_s.opaqueFills;
      _s.order.push_back({true, _fill});
    } else {
      // Inside a fill, strokes arise only along with a contour, so dropping an empty fill leaves
      // none behind.
      _s.fills.pop_back();
    }
    _fill = NONE;
    _runs.clear();
  }

  // Accepts two lines with the closing side implied, or three that return to the start. Area is
  // not tested, so corners on one line are marked too.
  void markTriangle(VectorScene::Fill& f) const {
    if (!f.opaque() || f.contourCount != 1) return;
    const VectorScene::Contour& c = _s.contours[f.firstContour];
    if (c.radius > 0 || c.count < 2 || c.count > 3) return;
    const VectorScene::Segment* s = &_s.fillSegments[c.first];
    if (s[0].curve || s[1].curve) return;
    if (c.count == 3 && (s[2].curve || !same({s[2].x, s[2].y}, c.start))) return;
    f.corners = {c.start, Point{s[0].x, s[0].y}, Point{s[1].x, s[1].y}};
    f.triangle = true;
  }

  VectorScene& _s;
  Point _pen;
  uint32_t _fill = NONE;
  uint32_t _contour = NONE;
  uint32_t _style = NONE;
  uint32_t _run = NONE;
  std::vector<ContourRuns> _runs;
};

}  // namespace

void VectorScene::build(std::span<const GraphicsOp> ops) {
  fillSegments.clear();
  strokeSegments.clear();
  contours.clear();
  fills.clear();
  strokes.clear();
  styles.clear();
  order.clear();
  opaqueFills = 0;
  minX = minY = INFINITY;
  maxX = maxY = -INFINITY;
  Builder b(*this);
  for (const GraphicsOp& op : ops) {
    // Overload resolution picks the handler, so an operation type without a matching op does not
    // compile.
    std::visit([&b](const auto& o) { b.op(o); }, op);
  }
  b.finish();
  // Segments drawn with neither fill nor style still widen the bounds, so an empty order, not
  // untouched bounds, tells that nothing is painted. The maximum below the minimum then marks an
  // empty box.
  if (order.empty()) {
    minX = minY = 0;
    maxX = maxY = -1;
  }
}

}  // namespace vexelon
