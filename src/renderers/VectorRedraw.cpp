#include "renderers/VectorRedraw.h"

#include "engine/Dizor.h"
#include "platform/raster/Geometry.h"
#include "renderers/CornerCut.h"
#include "renderers/VectorSink.h"

namespace vexelon {

namespace {

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;
// Line widths in millimetres.
constexpr double SEAM_WIDTH = 0.25;
constexpr double LINE_WIDTH = 0.5;
constexpr double ADAPTIVE_WIDTH = 0.4;  // of the width the last render stored per edge
constexpr double SEAM_MITER_LIMIT = 3;

// Per-triangle paint state: a sink paints a path with whatever fill and line are current, so
// the redraw tracks which of the two this triangle asked for.
struct Paint {
  bool fill = false;
  bool line = false;

  void apply(VectorSink& sink) const {
    if (fill && line) {
      sink.fillAndStroke();
    } else if (fill) {
      sink.fill();
    } else if (line) {
      sink.stroke();
    }
  }
};

class Redraw {
 public:
  Redraw(VectorSink& sink, const VectorUnits& units) : _sink(sink), _mm(units.millimetre) {}

  VectorLine line(uint32_t color, double millimetres) const {
    return {color & 0xFFFFFF, millimetres * _mm, VectorLine{}.miterLimit};
  }

  // The hairline that keeps neighbouring fills from showing seams when there is no outline.
  VectorLine seam(uint32_t color) const {
    VectorLine s = line(color, SEAM_WIDTH);
    s.miterLimit = SEAM_MITER_LIMIT;
    return s;
  }

  void rounded(const Point& a, const Point& b, const Point& c) {
    const CornerCut k = cut(a, b, c, VectorRedraw::ROUNDED_FACTOR);
    _sink.moveTo(k.inB.x, k.inB.y);
    _sink.curveTo(b.x, b.y, b.x, b.y, k.outB.x, k.outB.y);
    _sink.lineTo(k.inC.x, k.inC.y);
    _sink.curveTo(c.x, c.y, c.x, c.y, k.outC.x, k.outC.y);
    _sink.lineTo(k.inA.x, k.inA.y);
    _sink.curveTo(a.x, a.y, a.x, a.y, k.outA.x, k.outA.y);
    _sink.lineTo(k.inB.x, k.inB.y);
  }

  void flintStone(const Point& a, const Point& b, const Point& c) {
    const CornerCut k = cut(a, b, c, CornerCut::FACTOR);
    _sink.moveTo(k.inB.x, k.inB.y);
    _sink.lineTo(k.outB.x, k.outB.y);
    _sink.lineTo(k.inC.x, k.inC.y);
    _sink.lineTo(k.outC.x, k.outC.y);
    _sink.lineTo(k.inA.x, k.inA.y);
    _sink.lineTo(k.outA.x, k.outA.y);
    _sink.lineTo(k.inB.x, k.inB.y);
  }

  void polygon(const Point& a, const Point& b, const Point& c) {
    const double coordinates[] = {a.x, a.y, b.x, b.y, c.x, c.y};
    _sink.polygon(coordinates);
  }

  // Adaptive outlines: a path has one line, so the fill goes first as its own path and each
  // edge is stroked on its own with its stored width.
  void adaptiveEdges(const Triangle& t, const Point& a, const Point& b, const Point& c,
                     uint32_t color, bool fill) {
    if (fill) {
      polygon(a, b, c);
      _sink.fill();
    }
    const struct {
      const Point& from;
      const Point& to;
      double thickness;
    } edges[] = {{a, b, t.renderOutlineThicknessAB},
                 {b, c, t.renderOutlineThicknessBC},
                 {c, a, t.renderOutlineThicknessCA}};
    for (const auto& e : edges) {
      _sink.lineStyle(line(color, e.thickness * ADAPTIVE_WIDTH));
      _sink.moveTo(e.from.x, e.from.y);
      _sink.lineTo(e.to.x, e.to.y);
      _sink.stroke();
    }
  }

  void dots(const Point& a, const Point& b, const Point& c) {
    const double r = VectorRedraw::DOT_RADIUS * _mm;
    _sink.circle(a.x, a.y, r);
    _sink.circle(b.x, b.y, r);
    _sink.circle(c.x, c.y, r);
  }

 private:
  // The cut never goes below one unit, and that unit is a millimetre: cut in millimetres.
  CornerCut cut(const Point& a, const Point& b, const Point& c, double factor) const {
    const auto toMm = [this](const Point& p) { return Point{p.x / _mm, p.y / _mm}; };
    CornerCut k = CornerCut::of(toMm(a), toMm(b), toMm(c), factor);
    for (Point* p : {&k.inB, &k.outB, &k.inC, &k.outC, &k.inA, &k.outA}) {
      p->x *= _mm;
      p->y *= _mm;
    }
    return k;
  }

  VectorSink& _sink;
  double _mm;
};

}  // namespace

void VectorRedraw::draw(VectorSink& sink, const std::vector<Triangle*>& triangles, int width,
                        int height, const VectorUnits& units, const Dizor& settings) {
  const double scale = units.scale;
  const Outline lineStyle = settings.renderLineStyle;
  const bool filled = settings.renderFillType != Dizor::RENDER_FILL_TRI_NONE;
  const bool adaptiveMono =
      lineStyle == Dizor::RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS ||
      lineStyle == Dizor::RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS_INVERTED;
  const bool adaptiveMulti =
      lineStyle == Dizor::RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS ||
      lineStyle == Dizor::RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS_INVERTED;
  Redraw redraw(sink, units);

  if (settings.renderOriginal == Dizor::RENDER_ORIGINAL_BLACK) {
    // Pixel counts in drawing units: the picture exactly when those are pixels, and more than
    // the page when they are millimetres, which is what makes it cover the page.
    sink.fillColor(BLACK);
    sink.rect(0, 0, width, height);
    sink.fill();
  }

  for (const Triangle* t : triangles) {
    if (!t || !t->sa || !t->sb || !t->sc) continue;
    const Point a{t->sa->x * scale, t->sa->y * scale};
    const Point b{t->sb->x * scale, t->sb->y * scale};
    const Point c{t->sc->x * scale, t->sc->y * scale};
    const uint32_t base = t->colorMid & 0xFFFFFF;
    const uint32_t fillColor =
        t->colorMidFX != -1 ? static_cast<uint32_t>(t->colorMidFX) & 0xFFFFFF : base;

    Paint paint;
    switch (lineStyle) {
      case Dizor::RENDER_LINE_STYLE_NONE:
        sink.lineStyle(redraw.seam(fillColor));
        paint.line = true;
        break;
      case Dizor::RENDER_LINE_STYLE_MONOCHROME:
        sink.lineStyle(redraw.line(settings.renderLineColor, LINE_WIDTH));
        paint.line = true;
        break;
      case Dizor::RENDER_LINE_STYLE_MULTICOLOR:
      case Dizor::RENDER_LINE_STYLE_MULTICOLOR_GRADIENT:  // the gradient's plain base colour
        sink.lineStyle(redraw.line(base, LINE_WIDTH));
        paint.line = true;
        break;
      default:
        break;  // adaptive widths: per edge, or no line on the cut shapes
    }

    // Gradient and effect fills become the plain colour the last render left.
    if (filled) {
      sink.fillColor(fillColor);
      paint.fill = true;
    }

    if (filled || lineStyle != Dizor::RENDER_LINE_STYLE_NONE) {
      // Adaptive widths leave the cut shapes without a line; unfilled, there is nothing to draw.
      const bool paintable = paint.fill || paint.line;
      if (settings.renderStyleRounded) {
        if (paintable) redraw.rounded(a, b, c);
      } else if (settings.renderStyleFlintStone) {
        if (paintable) redraw.flintStone(a, b, c);
      } else if (adaptiveMulti) {
        redraw.adaptiveEdges(*t, a, b, c, fillColor, filled);
      } else if (adaptiveMono) {
        redraw.adaptiveEdges(*t, a, b, c, settings.renderLineColor, filled);
      } else {
        redraw.polygon(a, b, c);
      }
    }

    if (settings.renderIncircles && t->renderCircleRadius > 1) {
      paint.apply(sink);
      sink.fillColor(base);
      paint.fill = true;
      sink.circle(t->circleX * scale, t->circleY * scale, t->renderCircleRadius * scale);
    }

    paint.apply(sink);

    if (settings.renderShowDots) {
      sink.fillColor(WHITE);
      redraw.dots(a, b, c);
      paint.fill = true;
      paint.apply(sink);
    }
  }
}

}  // namespace vexelon
