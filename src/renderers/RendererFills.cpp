// The fill families: recolourings of each triangle's colour in luma/chroma form, vertex-colour
// gradients, incircles, and the per-render reset of the fields they record.
#include <cmath>
#include <numbers>

#include "geom/GeomUtils.h"
#include "platform/base/Random.h"
#include "renderers/Color.h"
#include "renderers/HSL.h"
#include "renderers/Renderer.h"

namespace vexelon {

namespace {

Point pointOf(const Site& s) {
  return {static_cast<double>(s.x), static_cast<double>(s.y)};
}

void fillTriangle(Graphics& g, const Triangle& t, uint32_t color, double alpha) {
  g.beginFill(color, alpha);
  g.moveTo(t.sa->x, t.sa->y);
  g.lineTo(t.sb->x, t.sb->y);
  g.lineTo(t.sc->x, t.sc->y);
}

// Records and fills the effect colour; black is not converted.
void fillEffect(Graphics& g, Triangle& t, uint32_t color, double alpha) {
  t.colorMidFX = static_cast<int32_t>(color);
  fillTriangle(g, t, color, alpha);
}

uint32_t recolor(const HSL& c) {
  return Color::hsl2rgbhex(c.hue, c.saturation, c.luminance);
}

double centreRatio(const Triangle& t, int w, int h) {
  return Renderer::getCircularRatio(*t.sa, *t.sb, *t.sc, w >> 1, h >> 1);
}

// A piecewise-linear atan2(dy, dx), exact at every multiple of 45 degrees and at most 0.0711
// radians off in between; the gradient axes are turned by that much about their middle.
double fastAngle(double dx, double dy) {
  constexpr double Q = std::numbers::pi / 4;
  if (dy >= 0) {
    if (dx >= 0) return Q - Q * (dx - dy) / (dx + dy);
    return 3 * Q - Q * (dx + dy) / (dy - dx);
  }
  if (dx >= 0) return -(Q - Q * (dx + dy) / (dx - dy));
  return -(3 * Q - Q * (dx - dy) / (-dy - dx));
}

// The vertex colour of V fading from opaque at V to transparent at the foot of its altitude.
// Returns false for a degenerate triangle, whose altitude has no direction.
bool altitudeGradient(const Site& v, const Site& p, const Site& q, GradientFill& fill) {
  const double px = p.x;
  const double py = p.y;
  const double ex = q.x - px;
  const double ey = q.y - py;
  const double side = std::sqrt(ex * ex + ey * ey);
  if (side == 0) return false;
  const double ux = ex / side;
  const double uy = ey / side;
  const double t = (v.x - px) * ux + (v.y - py) * uy;
  const double dx = px + t * ux - v.x;
  const double dy = py + t * uy - v.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0) || !std::isfinite(len)) return false;
  const double theta = fastAngle(dx, dy);
  const double mx = v.x + dx / 2;
  const double my = v.y + dy / 2;
  const double hx = len / 2 * std::cos(theta);
  const double hy = len / 2 * std::sin(theta);
  fill.color0 = v.color & 0xFFFFFF;
  fill.alpha0 = 1;
  fill.color1 = v.color & 0xFFFFFF;
  fill.alpha1 = 0;
  fill.start = {mx - hx, my - hy};
  fill.end = {mx + hx, my + hy};
  return true;
}

}  // namespace

void Renderer::resetAllTriangleRenderEffects(const TriangleList& triangles) {
  for (Triangle* t : triangles) clearTriangleRenderEffect(*t);
}

void Renderer::clearTriangleRenderEffect(Triangle& triangle) {
  triangle.renderOutlineThicknessAB = 0;
  triangle.renderOutlineThicknessBC = 0;
  triangle.renderOutlineThicknessCA = 0;
  triangle.renderCircleRadius = 0;
  triangle.colorMidFX = -1;
}

double Renderer::getCircularRatio(const Site& sa, const Site& sb, const Site& sc, double cx,
                                  double cy) {
  // Summed as doubles: three 32-bit coordinates can overflow an int.
  const double x = (static_cast<double>(sa.x) + sb.x + sc.x) / 3;
  const double y = (static_cast<double>(sa.y) + sb.y + sc.y) / 3;
  return ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (cx * cx + cy * cy);
}

void Renderer::drawCircularSaturationFillTriangles(Graphics& g, const TriangleList& triangles,
                                                   double alpha, double extraSaturation, int w,
                                                   int h) {
  HSL hsl;
  for (Triangle* t : triangles) {
    Color::rgbhex2hsl(t->colorMid, hsl);
    const double k = 1 - centreRatio(*t, w, h);
    const double s = k * hsl.saturation + k * extraSaturation;
    hsl.saturation = s * s;
    fillEffect(g, *t, recolor(hsl), alpha);
  }
}

void Renderer::drawCircularRandomDisappearFillTriangles(Graphics& g, const TriangleList& triangles,
                                                        double alpha, int w, int h) {
  HSL hsl;
  for (Triangle* t : triangles) {
    const double ratio = centreRatio(*t, w, h);
    // Drawn for every triangle, black or not, so that the sequence stays in step with the list.
    if (Random::next() < ratio) {
      fillEffect(g, *t, 0, alpha);
      continue;
    }
    Color::rgbhex2hsl(t->colorMid, hsl);
    hsl.luminance *= 1 - ratio;
    fillEffect(g, *t, recolor(hsl), alpha);
  }
}

void Renderer::drawLinearRandomDisappearFillTriangles(Graphics& g, const TriangleList& triangles,
                                                      double alpha) {
  HSL hsl;
  const double n = static_cast<double>(triangles.size());
  for (size_t i = 0; i < triangles.size(); ++i) {
    Triangle& t = *triangles[i];
    const double q = static_cast<double>(i) / n;
    const double p = q * q;
    if (Random::next() < p) {
      fillEffect(g, t, 0, alpha);
      continue;
    }
    Color::rgbhex2hsl(t.colorMid, hsl);
    hsl.luminance *= 1 - p;
    fillEffect(g, t, recolor(hsl), alpha);
  }
}

void Renderer::drawToonFillTriangles(Graphics& g, const TriangleList& triangles, double alpha) {
  HSL hsl;
  for (Triangle* t : triangles) {
    Color::rgbhex2hsl(t->colorMid, hsl);
    // Luminance 0 is not black: the chroma stays and lifts some channels above 0.
    if (!(hsl.luminance > 0.5)) hsl.luminance = 0;
    fillEffect(g, *t, recolor(hsl), alpha);
  }
}

void Renderer::drawSuperPopFillTriangles(Graphics& g, const TriangleList& triangles, double alpha,
                                         int w, int h) {
  HSL hsl;
  for (Triangle* t : triangles) {
    Color::rgbhex2hsl(t->colorMid, hsl);
    hsl.saturation = centreRatio(*t, w, h) * Random::next();
    fillEffect(g, *t, recolor(hsl), alpha);
  }
}

void Renderer::drawGradientFillTriangles(Graphics& g, const TriangleList& triangles) {
  GradientFill fill;
  for (Triangle* t : triangles) {
    fillTriangle(g, *t, t->colorMid & 0xFFFFFF, 1);
    const Site* corners[3] = {t->sa, t->sb, t->sc};
    for (int i = 0; i < 3; ++i) {
      // A degenerate triangle covers nothing; its altitude gradients are left out.
      if (!altitudeGradient(*corners[i], *corners[(i + 1) % 3], *corners[(i + 2) % 3], fill)) {
        continue;
      }
      g.beginGradientFill(fill);
      g.moveTo(t->sa->x, t->sa->y);
      g.lineTo(t->sb->x, t->sb->y);
      g.lineTo(t->sc->x, t->sc->y);
    }
    g.endFill();
  }
}

void Renderer::drawTriangleIncircles(Graphics& g, const TriangleList& triangles, double alpha) {
  Point fa;
  Point fb;
  Point centre;
  Point foot;
  for (Triangle* t : triangles) {
    const Point a = pointOf(*t->sa);
    const Point b = pointOf(*t->sb);
    const Point c = pointOf(*t->sc);
    // The plain mean of the two side directions may point away from the triangle, but it lies
    // on the bisector line all the same, and only the line is used.
    const double phiA = (GeomUtils::angle(a, c) + GeomUtils::angle(a, b)) / 2;
    const Point da{a.x + std::cos(phiA), a.y + std::sin(phiA)};
    if (!GeomUtils::lineIntersectLine_B(a, da, b, c, false, false, fa)) continue;
    const double phiB = (GeomUtils::angle(b, a) + GeomUtils::angle(b, c)) / 2;
    const Point db{b.x + std::cos(phiB), b.y + std::sin(phiB)};
    if (!GeomUtils::lineIntersectLine_B(b, db, c, a, false, false, fb)) continue;
    if (!GeomUtils::lineIntersectLine_B(a, fa, b, fb, true, true, centre)) continue;

    GeomUtils::project_B(centre, a, b, foot);
    const double dAB = std::sqrt(GeomUtils::squareDistance(centre.x, centre.y, foot.x, foot.y));
    GeomUtils::project_B(centre, b, c, foot);
    const double dBC = std::sqrt(GeomUtils::squareDistance(centre.x, centre.y, foot.x, foot.y));
    GeomUtils::project_B(centre, c, a, foot);
    const double dCA = std::sqrt(GeomUtils::squareDistance(centre.x, centre.y, foot.x, foot.y));
    // Equal in exact arithmetic: the smallest wins, ties and not-a-number fall back to dAB.
    double r = dAB;
    if (dAB < dBC && dAB < dCA) {
      r = dAB;
    } else if (dBC < dAB && dBC < dCA) {
      r = dBC;
    } else if (dCA < dAB && dCA < dBC) {
      r = dCA;
    }
    // A disc of a pixel or less would not show.
    if (!(r > 1)) {
      t->renderCircleRadius = 0;
      continue;
    }
    g.beginFill(t->colorMid & 0xFFFFFF, alpha);
    g.drawCircle(centre.x, centre.y, r);
    t->circleX = centre.x;
    t->circleY = centre.y;
    t->renderCircleRadius = r;
  }
}

}  // namespace vexelon
