#include "platform/vector/StrokeCoverage.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/vector/ScanConverter.h"

namespace vexelon {
namespace {

// A stand-in until the stroke coverage of its own lands: the pen's quads and discs as one
// non-zero shape, each turned the positive way.
struct Scratch {
  ScanConverter converter;
  std::vector<Point> poly;
};

void addPolygon(ScanConverter& sc, const std::vector<Point>& p) {
  double area = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point a = p[i];
    const Point b = p[(i + 1) % p.size()];
    area += a.x * b.y - b.x * a.y;
  }
  sc.setSign(area < 0 ? -1 : 1);
  for (size_t i = 0; i < p.size(); ++i) sc.line(p[i], p[(i + 1) % p.size()]);
}

void disc(Scratch& s, Point c, double r) {
  s.poly.clear();
  const int n = std::max(8, static_cast<int>(std::ceil(std::numbers::pi * std::sqrt(8 * r))));
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    s.poly.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  addPolygon(s.converter, s.poly);
}

}  // namespace

void StrokeCoverage::cover(std::span<const Point> points, bool closed, const StrokePen& pen,
                           const Rect& clip, CoverageSink& sink) {
  thread_local Scratch s;
  if (points.empty() || !s.converter.reset(clip, pen.quality)) return;
  const double h = pen.width / 2;
  const size_t n = points.size();
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Point a = points[i];
    const Point b = points[(i + 1) % n];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0)) continue;
    const double nx = -dy / len * h;
    const double ny = dx / len * h;
    s.poly = {
        {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
    addPolygon(s.converter, s.poly);
  }
  for (size_t i = 0; i < n; ++i) {
    const bool end = !closed && (i == 0 || i == n - 1);
    if (end && pen.caps == CapsStyle::None) continue;
    disc(s, points[i], h);
  }
  s.converter.sweep(FillRule::NonZero, sink);
}

}  // namespace vexelon
