// The outline families and the two corner-cut shapes that replace the plain triangle.
#include <algorithm>
#include <cmath>

#include "renderers/Color.h"
#include "renderers/CornerCut.h"
#include "renderers/Renderer.h"

namespace vexelon {

namespace {

// Edges up to this many pixels long get the full opacity; longer ones fade as 1 / length so
// that long edges of sparse regions do not dominate the picture.
constexpr double GRADIENT_FULL_OPACITY_LENGTH = 20;

Point pointOf(const Site& s) {
  return {static_cast<double>(s.x), static_cast<double>(s.y)};
}

void segment(Graphics& g, const Site& s, const Site& e) {
  g.moveTo(s.x, s.y);
  g.lineTo(e.x, e.y);
}

// The stroke colour of one edge follows x: S's colour at S.x, E's at E.x, flat across y, so
// that along the edge it moves linearly from one end to the other. An exactly vertical edge has
// no extent in x; its gradient runs along the edge itself, which keeps the same colours on the
// edge. A horizontal edge is fine as it is (its axis is the edge). An edge of length 0 is one
// round dot in S's colour.
GradientFill edgeGradient(const Site& s, const Site& e, double opacity) {
  GradientFill f;
  f.color0 = s.color & 0xFFFFFF;
  f.alpha0 = opacity;
  f.color1 = e.color & 0xFFFFFF;
  f.alpha1 = opacity;
  f.start = pointOf(s);
  if (s.x != e.x) {
    f.end = {static_cast<double>(e.x), static_cast<double>(s.y)};
  } else if (s.y != e.y) {
    f.end = pointOf(e);
  } else {
    f.end = {s.x + 1.0, static_cast<double>(s.y)};
  }
  return f;
}

}  // namespace

double Renderer::getAverageDistance(const Point& p0, const Point& p1, const Point& p2) {
  const auto len = [](const Point& a, const Point& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
  };
  return (len(p0, p1) + len(p1, p2) + len(p2, p0)) / 3;
}

void Renderer::drawRoundedTriangle(Graphics& g, const Point& p0, const Point& p1, const Point& p2) {
  const CornerCut k = CornerCut::of(p0, p1, p2);
  g.moveTo(k.inB.x, k.inB.y);
  g.curveTo(p1.x, p1.y, k.outB.x, k.outB.y);
  g.lineTo(k.inC.x, k.inC.y);
  g.curveTo(p2.x, p2.y, k.outC.x, k.outC.y);
  g.lineTo(k.inA.x, k.inA.y);
  g.curveTo(p0.x, p0.y, k.outA.x, k.outA.y);
  g.lineTo(k.inB.x, k.inB.y);
}

void Renderer::drawFlintStoneTriangle(Graphics& g, const Point& p0, const Point& p1,
                                      const Point& p2) {
  const CornerCut k = CornerCut::of(p0, p1, p2);
  g.moveTo(k.inB.x, k.inB.y);
  g.lineTo(k.outB.x, k.outB.y);
  g.lineTo(k.inC.x, k.inC.y);
  g.lineTo(k.outC.x, k.outC.y);
  g.lineTo(k.inA.x, k.inA.y);
  g.lineTo(k.outA.x, k.outA.y);
  g.lineTo(k.inB.x, k.inB.y);
}

void Renderer::drawRoundedTriangles(Graphics& g, const TriangleList& triangles,
                                    const RoundedShapeOptions& options) {
  for (Triangle* t : triangles) {
    const uint32_t color = t->colorMid & 0xFFFFFF;
    if (options.colorFills) g.beginFill(color, options.fillAlpha);
    if (options.colorOutlines) {
      g.lineStyle(options.lineThickness, color, options.lineAlpha, false, LineScaleMode::Normal,
                  CapsStyle::Round);
    }
    const Point a = pointOf(*t->sa);
    const Point b = pointOf(*t->sb);
    const Point c = pointOf(*t->sc);
    if (options.flintStone) {
      drawFlintStoneTriangle(g, a, b, c);
    } else {
      drawRoundedTriangle(g, a, b, c);
    }
  }
}

void Renderer::drawWithCurrentGraphicSettings(Graphics& g, const TriangleList& triangles) {
  for (Triangle* t : triangles) {
    g.moveTo(t->sb->x, t->sb->y);
    g.lineTo(t->sc->x, t->sc->y);
    g.lineTo(t->sa->x, t->sa->y);
    g.lineTo(t->sb->x, t->sb->y);
  }
}

void Renderer::drawMultiColorOutlines(Graphics& g, const TriangleList& triangles, double thickness,
                                      double alpha) {
  for (Triangle* t : triangles) {
    g.lineStyle(thickness, t->colorAB & 0xFFFFFF, alpha, false, LineScaleMode::None,
                CapsStyle::None);
    segment(g, *t->sa, *t->sb);
    g.lineStyle(thickness, t->colorBC & 0xFFFFFF, alpha, false, LineScaleMode::None,
                CapsStyle::None);
    segment(g, *t->sb, *t->sc);
    g.lineStyle(thickness, t->colorCA & 0xFFFFFF, alpha, false, LineScaleMode::None,
                CapsStyle::None);
    segment(g, *t->sc, *t->sa);
  }
}

double Renderer::lightToThickness(uint32_t c) {
  return Color::rgb2LumNum(c) / 256;
}

double Renderer::lightToThicknessInverted(uint32_t c) {
  return 1 - lightToThickness(c);
}

void Renderer::drawAdaptativeThicknessLines(Graphics& g, const TriangleList& triangles,
                                            const AdaptiveLineOptions& options) {
  const auto edge = [&](const Site& s, const Site& e, uint32_t edgeColor, double& width) {
    const double f =
        options.inverted ? lightToThicknessInverted(edgeColor) : lightToThickness(edgeColor);
    const double fa = f * options.amp;
    width = fa * fa * options.scale;
    g.lineStyle(width, options.color.value_or(edgeColor) & 0xFFFFFF, options.alpha, false,
                LineScaleMode::None, CapsStyle::None);
    segment(g, s, e);
  };
  for (Triangle* t : triangles) {
    edge(*t->sa, *t->sb, t->colorAB, t->renderOutlineThicknessAB);
    edge(*t->sb, *t->sc, t->colorBC, t->renderOutlineThicknessBC);
    edge(*t->sc, *t->sa, t->colorCA, t->renderOutlineThicknessCA);
  }
}

void Renderer::drawGradientOutlineTriangles(Graphics& g, const TriangleList& triangles,
                                            double thickness, double alpha) {
  if (triangles.empty()) return;
  // Opacity 1 here: each segment's gradient stops carry the opacity.
  g.lineStyle(thickness, 0, 1, false, LineScaleMode::Normal, CapsStyle::Round);
  for (Triangle* t : triangles) {
    const Site* corners[3] = {t->sa, t->sb, t->sc};
    g.moveTo(t->sa->x, t->sa->y);
    for (int i = 0; i < 3; ++i) {
      const Site& s = *corners[i];
      const Site& e = *corners[(i + 1) % 3];
      const double d = dist(s.x, s.y, e.x, e.y);
      const double opacity = std::min(GRADIENT_FULL_OPACITY_LENGTH / d, 1.0) * alpha;
      g.lineGradientStyle(edgeGradient(s, e, opacity));
      g.lineTo(e.x, e.y);
    }
  }
}

double Renderer::dist(int x0, int y0, int x1, int y1) {
  // In doubles: the integer differences can overflow 32 bits.
  const double dx = static_cast<double>(x1) - x0;
  const double dy = static_cast<double>(y1) - y0;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace vexelon
