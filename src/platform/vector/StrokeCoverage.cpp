// Stroke coverage as the union of the pen's pieces: a rectangle per segment, the round pen's
// fan on the outer side of every join, half a pen at each round cap — cairo's outline, with its
// pen polygon, so that the two look alike.
//
// Where only consecutive segments overlap (segments longer than the pen, or a curve's short
// chords turning gently, no crossings: the common case) the union's boundary is known: offset lines
// meeting on the inner side of each turn, the pen's arc on the outer side. That outline goes
// through signed-area accumulation (exact area per pixel, as in libart and font-rs). Elsewhere
// (crossings, folds, pens wider than the segments) each pixel row is cut into thin slabs, and in
// each slab the union of the pieces' spans is bounded by straight edges whose exact area goes into
// the row.
#include "platform/vector/StrokeCoverage.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>

namespace vexelon {
namespace {

// Beyond this a coordinate means nothing on any picture, and products of two would overflow.
constexpr double MAX_COORD = 1e12;
// A pen wider than this covers any picture; the cap keeps its polygon and arithmetic finite.
constexpr double MAX_RADIUS = 1e7;
// cairo's default flattening tolerance: the round pen is a polygon this close to its circle.
constexpr double PEN_TOLERANCE = 0.1;
constexpr int MAX_PEN_VERTICES = 4096;
// Pens' vertices kept for the widths to come (a megabyte).
constexpr size_t MAX_KEPT_PEN_VERTICES = 1 << 16;
// Accumulation cells held at once: a long stroke over a huge clip is drawn in bands of rows.
constexpr int MAX_CELLS = 1 << 18;
// Coverage below this is the running sums' rounding noise (a tenth of a level).
constexpr float NOISE = 1.0f / 4096;
// Slabs per pixel row where overlaps are resolved slab by slab: where two pieces' edges cross
// inside a slab the union's edge is cut short by at most a triangle this small.
constexpr int SLABS = 16;
// Past the clip by the pen's radius and this much, nothing of a piece can reach a pixel.
constexpr double MARGIN = 2;
// A join turning at most this is gentle; a stretch turning at most SMOOTH_TURNING in all cannot
// come back onto itself.
constexpr double SMOOTH_JOIN = std::numbers::pi / 4;
constexpr double SMOOTH_TURNING = std::numbers::pi / 2;

Point sub(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
Point add(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
Point mul(Point a, double k) {
  return {a.x * k, a.y * k};
}
double dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}
double cross(Point a, Point b) {
  return a.x * b.y - a.y * b.x;
}
double length(Point a) {
  return std::sqrt(a.x * a.x + a.y * a.y);
}
// A quarter turn towards +y.
Point normal(Point d) {
  return {-d.y, d.x};
}
bool same(Point a, Point b) {
  return std::abs(a.x - b.x) <= 1e-9 && std::abs(a.y - b.y) <= 1e-9;
}

// cairo's count of pen vertices for a tolerance, kept even and at least four.
int penVertices(double radius) {
  if (PEN_TOLERANCE >= radius) return 4;
  const double n = std::ceil(2 * std::numbers::pi / std::acos(1 - PEN_TOLERANCE / radius));
  int count = static_cast<int>(std::min<double>(n, MAX_PEN_VERTICES));
  if (count % 2) ++count;
  return std::max(count, 4);
}

double pointSegment2(Point p, Point a, Point b) {
  const Point ab = sub(b, a);
  const double len2 = dot(ab, ab);
  double t = len2 > 0 ? dot(sub(p, a), ab) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const Point d = sub(p, add(a, mul(ab, t)));
  return dot(d, d);
}

double segmentDistance2(Point a, Point b, Point c, Point d) {
  const double d1 = cross(sub(b, a), sub(c, a));
  const double d2 = cross(sub(b, a), sub(d, a));
  const double d3 = cross(sub(d, c), sub(a, c));
  const double d4 = cross(sub(d, c), sub(b, c));
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
    return 0;
  }
  return std::min({pointSegment2(a, c, d), pointSegment2(b, c, d), pointSegment2(c, a, b),
                   pointSegment2(d, a, b)});
}

// Liang–Barsky: the part [t0, t1] of a→b inside the box, false when none.
bool clipSegment(Point a, Point b, double x0, double y0, double x1, double y1, double& t0,
                 double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const std::array<double, 4> p = {-dx, dx, -dy, dy};
  const std::array<double, 4> q = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

// The part of a convex polygon on the side dot(p − o, n) ≤ limit.
void clipHalfPlane(const std::vector<Point>& in, Point o, Point n, double limit,
                   std::vector<Point>& out) {
  out.clear();
  const size_t count = in.size();
  for (size_t i = 0; i < count; ++i) {
    const Point p = in[i];
    const Point q = in[(i + 1) % count];
    const double dp = dot(sub(p, o), n) - limit;
    const double dq = dot(sub(q, o), n) - limit;
    if (dp <= 0) out.push_back(p);
    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
      out.push_back(add(p, mul(sub(q, p), dp / (dp - dq))));
    }
  }
}

// A stand-in for a direction's angle that grows with it, in [0, 4): cheaper than atan2.
double pseudoAngle(Point d) {
  if (d.y >= 0) return d.x >= 0 ? d.y / (d.x + d.y) : 1 - d.x / (d.y - d.x);
  return d.x < 0 ? 2 - d.y / (-d.x - d.y) : 3 + d.x / (d.x - d.y);
}

// More than `radius` from each side at the triangle's incentre, so that no point is within
// `radius` of all three (their distances weighed by the sides' lengths add up to twice the area).
bool roomy(Point a, Point b, Point c, double radius) {
  const double perimeter = length(sub(b, a)) + length(sub(c, b)) + length(sub(a, c));
  return std::abs(cross(sub(b, a), sub(c, a))) > radius * (1 + 1e-6) * perimeter;
}

// atan2 to within 0.005 radians.
double roughAngle(Point p) {
  const double ax = std::abs(p.x);
  const double ay = std::abs(p.y);
  const double q = std::min(ax, ay) / std::max(ax, ay);
  double a = q * (std::numbers::pi / 4 + 0.273 * (1 - q));
  if (ay > ax) a = std::numbers::pi / 2 - a;
  if (p.x < 0) a = std::numbers::pi - a;
  return p.y < 0 ? -a : a;
}

double signedArea(std::span<const Point> polygon) {
  double area = 0;
  Point p = polygon.back();
  for (const Point& q : polygon) {
    area += p.x * q.y - q.x * p.y;
    p = q;
  }
  return area / 2;
}

}  // namespace

void StrokeCoverage::cover(std::span<const Point> points, bool closed, const StrokePen& pen,
                           const Rect& clip, CoverageSink& sink) {
  if (!(pen.width > 0) || std::isnan(pen.width) || clip.width <= 0 || clip.height <= 0) return;
  const double radius = std::min(pen.width / 2, MAX_RADIUS);
  if (radius != _penRadius) {
    _penRadius = radius;
    // Outlines whose widths follow a colour come in a few hundred widths, drawn by the thousand:
    // each pen is made once.
    auto kept = _pens.find(radius);
    if (kept == _pens.end()) {
      const int n = penVertices(radius);
      if (_penVerticesKept + static_cast<size_t>(n) > MAX_KEPT_PEN_VERTICES) {
        _pens.clear();
        _penVerticesKept = 0;
      }
      std::vector<Point> made(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        made[static_cast<size_t>(i)] = {radius * std::cos(a), radius * std::sin(a)};
      }
      _penVerticesKept += made.size();
      kept = _pens.emplace(radius, std::move(made)).first;
    }
    _pen = kept->second;
  }
  clean(points, closed);
  if (_points.empty()) return;
  const bool round = pen.caps == CapsStyle::Round;
  if (!closed && round && pen.quality != RenderQuality::Low && closesSmoothly()) {
    // Back where it started, going on the same way: its two caps lie inside the stroke of the
    // closed path but for a sliver, and closed it has no caps to overlap the rest.
    _points.pop_back();
    closed = true;
  }
  _vertices.clear();
  _pieces.clear();
  _runs.clear();
  _runPoints.clear();
  bool exact = false;
  if (_points.size() == 1) {
    if (!round) return;
    // A dot: both caps of a segment too short to have a direction.
    const Point c = _points[0];
    const Point up{0, radius};
    addFan(c, add(c, up), sub(c, up), true, 1);
    addFan(c, sub(c, up), add(c, up), true, 1);
  } else if (closed && pen.quality != RenderQuality::Low && convexOutline(radius)) {
    exact = true;
  } else {
    split(closed, round, radius + MARGIN, clip);
    exact = pen.quality != RenderQuality::Low && separate(radius);
    build(radius, exact);
  }
  if (_pieces.empty()) return;

  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const Point& v : _vertices) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  const double cx1 = std::min<double>(static_cast<double>(clip.x) + clip.width, INT_MAX);
  const double cy1 = std::min<double>(static_cast<double>(clip.y) + clip.height, INT_MAX);
  const double fx0 = std::max<double>(std::floor(minX), clip.x);
  const double fy0 = std::max<double>(std::floor(minY), clip.y);
  const double fx1 = std::min(std::ceil(maxX) + 1, cx1);
  const double fy1 = std::min(std::ceil(maxY) + 1, cy1);
  if (!(fx0 < fx1 && fy0 < fy1)) return;
  const auto x0 = static_cast<int>(fx0);
  const auto y0 = static_cast<int>(fy0);
  const auto x1 = static_cast<int>(fx1);
  const auto y1 = static_cast<int>(fy1);
  if (pen.quality == RenderQuality::Low) {
    fillCentres(x0, y0, x1, y1, sink);
  } else if (exact) {
    fillExact(x0, y0, x1, y1, sink);
  } else {
    fillSlabs(x0, y0, x1, y1, sink);
  }
}

void StrokeCoverage::clean(std::span<const Point> points, bool closed) {
  _points.clear();
  for (Point p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    p = {std::clamp(p.x, -MAX_COORD, MAX_COORD), std::clamp(p.y, -MAX_COORD, MAX_COORD)};
    if (!_points.empty() && same(_points.back(), p)) continue;
    _points.push_back(p);
  }
  if (closed && _points.size() > 1 && same(_points.front(), _points.back())) _points.pop_back();
}

// An open polyline ending at its start in (nearly) the direction it set out in.
bool StrokeCoverage::closesSmoothly() const {
  // cos 0.1: the caps' sliver beyond the join is well under a hundredth of a pixel.
  constexpr double STRAIGHT = 0.995;
  const size_t n = _points.size();
  if (n < 4 || !same(_points.front(), _points.back())) return false;
  const Point u = sub(_points[n - 1], _points[n - 2]);
  const Point w = sub(_points[1], _points[0]);
  return dot(u, w) >= STRAIGHT * length(u) * length(w);
}

// A closed convex polyline's stroke is the polygon grown by the pen less the polygon shrunk by
// it, both convex, however short its segments or wide the pen: a rounded corner tighter than
// the pen needs no slabs. The whole polyline is used, not its part near the clip, so what a
// pixel gets does not depend on the clip.
bool StrokeCoverage::convexOutline(double radius) {
  const size_t n = _points.size();
  if (n < 3) return false;
  _directions.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const Point d = sub(_points[k + 1 == n ? 0 : k + 1], _points[k]);
    const double len = length(d);
    if (len < 1e-6) return false;
    _directions[k] = mul(d, 1 / len);
  }
  // Every turn the same way, and the direction once round: convex and simple.
  double side = 0;
  int wraps = 0;
  Point u = _directions[n - 1];
  double before = pseudoAngle(u);
  for (size_t k = 0; k < n; ++k) {
    const Point w = _directions[k];
    const double turn = cross(u, w);
    if (turn == 0) {
      if (dot(u, w) < 0) return false;
    } else if (side == 0) {
      side = turn > 0 ? 1 : -1;
    } else if ((turn > 0) != (side > 0)) {
      return false;
    }
    const double angle = pseudoAngle(w);
    if (turn != 0 && (turn > 0 ? angle < before : angle > before)) ++wraps;
    before = angle;
    u = w;
  }
  if (side == 0 || wraps != 1) return false;
  // The outer side: offset lines joined by the pen's arcs, as a separate run's outline. Its
  // normals go round once, and the pen's vertices with them.
  std::vector<Point>& outer = _loop;
  outer.clear();
  u = _directions[n - 1];
  int sector = -1;
  for (size_t v = 0; v < n; ++v) {
    corner(_points[v], u, _directions[v], -side, radius, outer, &sector);
    u = _directions[v];
  }
  bool empty = false;
  if (!erode(side, radius, empty)) return false;
  // Laid down in the order a closed run's two sides are, left first.
  if (side < 0) addRaw(outer, 1);
  if (!empty) addRaw(_scratch, static_cast<float>(side));
  if (side > 0) addRaw(outer, -1);
  return !_pieces.empty();
}

// The polygon shrunk by the pen, into _scratch: the inner offset lines' meetings, less the lines
// whose offset segment the shrinking has turned round (they bound nothing any more). False
// when the result cannot be trusted; empty when nothing is left.
bool StrokeCoverage::erode(double side, double radius, bool& empty) {
  const size_t n = _points.size();
  std::vector<Point>& start = _scratch;  // per line: its meeting with the line before
  start.clear();
  Point u = _directions[n - 1];
  for (size_t k = 0; k < n; ++k) {
    corner(_points[k], u, _directions[k], side, radius, start);
    u = _directions[k];
  }
  if (start.size() != n) return false;
  _links.resize(2 * n);
  for (size_t k = 0; k < n; ++k) {
    _links[2 * k] = static_cast<uint32_t>(k == 0 ? n - 1 : k - 1);
    _links[2 * k + 1] = static_cast<uint32_t>(k + 1 == n ? 0 : k + 1);
  }
  const auto turnedRound = [&](uint32_t k) {
    return dot(sub(start[_links[2 * k + 1]], start[k]), _directions[k]) <= 0;
  };
  _removed.assign(n, 0);
  _order.clear();
  for (uint32_t k = 0; k < n; ++k) {
    if (turnedRound(k)) _order.push_back(k);
  }
  size_t left = n;
  empty = false;
  while (!_order.empty()) {
    const uint32_t k = _order.back();
    _order.pop_back();
    if (_removed[k] || !turnedRound(k)) continue;
    if (left <= 3) {
      empty = true;
      return true;
    }
    const uint32_t a = _links[2 * k];
    const uint32_t b = _links[2 * k + 1];
    _links[2 * a + 1] = b;
    _links[2 * b] = a;
    _removed[k] = 1;
    --left;
    const Point da = _directions[a];
    const Point db = _directions[b];
    // Neighbours half a circle or more apart with a line turned round between: nothing inside.
    if (cross(da, db) * side <= 0) {
      empty = true;
      return true;
    }
    const Point qa = add(_points[a], mul(normal(da), side * radius));
    const Point qb = add(_points[b], mul(normal(db), side * radius));
    start[b] = add(qa, mul(da, cross(sub(qb, qa), db) / cross(da, db)));
    _order.push_back(a);
    _order.push_back(b);
  }
  size_t kept = 0;
  for (size_t k = 0; k < n; ++k) {
    if (!_removed[k]) start[kept++] = start[k];
  }
  start.resize(kept);
  // Shrunk, it keeps its turning and lies inside.
  const double area = signedArea(start);
  const double whole = signedArea(_points);
  return area * whole > 0 && std::abs(area) < std::abs(whole);
}

// Cuts the polyline to the area whose pixels it can reach. A cut end gets no cap: it lies so far
// outside that nothing of it shows.
void StrokeCoverage::split(bool closed, bool caps, double margin, const Rect& clip) {
  const double bx0 = clip.x - margin;
  const double by0 = clip.y - margin;
  const double bx1 = static_cast<double>(clip.x) + clip.width + margin;
  const double by1 = static_cast<double>(clip.y) + clip.height + margin;
  const size_t n = _points.size();
  const size_t segments = closed ? n : n - 1;
  const auto segment = [&](size_t i, double& t0, double& t1) {
    return clipSegment(_points[i], _points[(i + 1) % n], bx0, by0, bx1, by1, t0, t1);
  };
  // All of it inside: every segment would be kept whole, so none needs clipping.
  bool inside = true;
  for (const Point& p : _points) {
    inside = inside && p.x >= bx0 && p.x <= bx1 && p.y >= by0 && p.y <= by1;
  }
  if (inside) {
    _runs.push_back({0, static_cast<uint32_t>(n), closed, !closed && caps, !closed && caps});
    _runPoints.assign(_points.begin(), _points.end());
    if (!closed && !caps && n >= 4 && same(_points.front(), _points.back())) _runs[0].loops = true;
    return;
  }
  size_t start = 0;
  bool whole = closed;
  if (closed) {
    // Start where the polyline enters the area, so that no run is cut in two at its start.
    for (size_t i = 0; i < segments && whole; ++i) {
      double t0 = 0, t1 = 0;
      const bool seen = segment(i, t0, t1);
      if (!seen || t0 > 0 || t1 < 1) {
        whole = false;
        start = (!seen || t0 > 0) ? i : (i + 1) % segments;
      }
    }
    if (whole) {
      _runs.push_back({0, static_cast<uint32_t>(n), true, false, false});
      _runPoints.assign(_points.begin(), _points.end());
      return;
    }
  }
  bool open = false;
  for (size_t k = 0; k < segments; ++k) {
    const size_t i = (start + k) % segments;
    double t0 = 0, t1 = 0;
    if (!segment(i, t0, t1)) {
      open = false;
      continue;
    }
    const Point a = _points[i];
    const Point b = _points[(i + 1) % n];
    if (!open || t0 > 0) {
      _runs.push_back({static_cast<uint32_t>(_runPoints.size()), 0, false,
                       !closed && caps && i == 0 && t0 == 0, false});
      _runPoints.push_back(t0 == 0 ? a : add(a, mul(sub(b, a), t0)));
      open = true;
    }
    _runPoints.push_back(t1 == 1 ? b : add(a, mul(sub(b, a), t1)));
    if (t1 < 1) {
      open = false;
    } else if (!closed && caps && i == segments - 1) {
      _runs.back().capEnd = true;
    }
  }
  for (size_t i = 0; i < _runs.size(); ++i) {
    const size_t end = i + 1 < _runs.size() ? _runs[i + 1].first : _runPoints.size();
    _runs[i].count = static_cast<uint32_t>(end) - _runs[i].first;
  }
  if (!closed && !caps && _runs.size() == 1 && _runs[0].count == n && n >= 4 &&
      same(_points.front(), _points.back())) {
    _runs[0].loops = true;
  }
}

// The first and last segments of a run that ends where it starts.
bool StrokeCoverage::ends(const Segment& s, const Segment& t) const {
  if (s.run != t.run || !_runs[s.run].loops) return false;
  const uint32_t last = _runs[s.run].count - 2;
  return std::min(s.index, t.index) == 0 && std::max(s.index, t.index) == last;
}

bool StrokeCoverage::adjacent(const Segment& s, const Segment& t) const {
  if (s.run != t.run) return false;
  const Run& r = _runs[s.run];
  const uint32_t last = r.closed ? r.count - 1 : r.count - 2;
  const uint32_t lo = std::min(s.index, t.index);
  const uint32_t hi = std::max(s.index, t.index);
  if (hi - lo <= 1 || (r.closed && lo == 0 && hi == last)) return true;
  // Along a stretch turning less than a right angle, whose inner side does not fold, the run's
  // outline already is the union's boundary.
  const double between = std::abs(t.turned - s.turned);
  return std::min(between, r.closed ? r.turning - between : INFINITY) <= SMOOTH_TURNING;
}

// True when the pieces overlap only where two consecutive segments meet: then the outline of
// each run is the union's boundary, and nothing else overlaps.
bool StrokeCoverage::separate(double radius) {
  if (_runs.size() == 1 && _runs[0].count == 2 && !_runs[0].closed) {
    // One segment.
    return length(sub(_runPoints[1], _runPoints[0])) >= 1e-6;
  }
  const double width2 = 4 * radius * radius;
  _segments.clear();
  for (uint32_t r = 0; r < _runs.size(); ++r) {
    const Run& run = _runs[r];
    // A run of one point has no segment to outline: the general path draws it.
    if (run.count < 2) return false;
    const Point* p = &_runPoints[run.first];
    const uint32_t count = run.closed ? run.count : run.count - 1;
    const size_t base = _segments.size();
    for (uint32_t k = 0; k < count; ++k) {
      const Point a = p[k];
      const Point b = p[(k + 1) % run.count];
      if (length(sub(b, a)) < 1e-6) return false;
      _segments.push_back({a, b, r, k});
    }
    // Each join's turn, and how far along each segment the offset lines on the inner side of
    // the turns at its ends meet: where those meetings overrun a segment the outline folds.
    // Worked out only when asked for: a run whose segments all touch one another by index
    // (a triangle) needs them only where a segment is shorter than the pen.
    const uint32_t joins = run.closed ? run.count : run.count - 2;
    bool turnsKnown = false;
    const auto knowTurns = [&] {
      if (turnsKnown) return;
      turnsKnown = true;
      _turns.assign(count, 0.0);
      _inner.assign(2 * static_cast<size_t>(count), 0.0);  // per segment: left, right
      for (uint32_t j = 0; j < joins; ++j) {
        const uint32_t v = run.closed ? j : j + 1;  // the vertex between two segments
        const Point u = sub(p[v], p[(v + run.count - 1) % run.count]);
        const Point w = sub(p[(v + 1) % run.count], p[v]);
        const double turn = std::atan2(cross(u, w), dot(u, w));
        _turns[v % count] = turn;
        const double reach = radius * std::tan(std::abs(turn) / 2);
        const size_t side = turn > 0 ? 1 : 0;
        _inner[2 * ((v + count - 1) % count) + side] += reach;
        _inner[2 * (v % count) + side] += reach;
      }
    };
    const auto folds = [&](uint32_t k) {
      const double len = length(sub(_segments[base + k].b, _segments[base + k].a));
      return std::max(_inner[2 * k], _inner[2 * k + 1]) > len;
    };
    // The turning along the run tells apart segments that are not next to one another, which
    // a closed run of three or an open run of two has not.
    if (count > (run.closed ? 3U : 2U)) {
      knowTurns();
      double turned = 0;
      for (uint32_t k = 0; k < count; ++k) {
        if (k > 0) turned += std::abs(_turns[k]);
        _segments[base + k].turned = turned;
      }
      _runs[r].turning = turned + (run.closed ? std::abs(_turns[0]) : 0);
    }
    // Consecutive segments: each one's rectangle must stay clear of the pen about the other's
    // far end, where that end's cap or join lies; or the join turns gently and neither
    // segment's inner side folds.
    for (uint32_t j = 0; j < joins; ++j) {
      const uint32_t v = run.closed ? j : j + 1;
      const Point a = p[(v + run.count - 1) % run.count];
      const Point b = p[v];
      const Point c = p[(v + 1) % run.count];
      if (pointSegment2(a, b, c) > width2 && pointSegment2(c, a, b) > width2) continue;
      knowTurns();
      const uint32_t in = (v + count - 1) % count;
      const uint32_t out = v % count;
      if (std::abs(_turns[out]) > SMOOTH_JOIN || folds(in) || folds(out)) return false;
    }
    // A closed run of three: the three rectangles must not share a point. They cannot when the
    // triangle's incircle is wider than the pen: no point is that near all three sides.
    if (run.closed && run.count == 3 && !roomy(p[0], p[1], p[2], radius) &&
        overlap(p[0], p[1], p[1], p[2], radius)) {
      clipToRect(p[2], p[0], radius);
      if (_scratch.size() >= 3 && std::abs(signedArea(_scratch)) > 1e-9) return false;
    }
    // An open run back at its start, butt ends over one another there: their overlap, taken
    // away once, must stay clear of every other piece.
    if (run.loops && overlap(p[0], p[1], p[run.count - 2], p[0], radius)) {
      const uint32_t n = run.count;
      _loop = _scratch;
      const double reach = std::min(length(sub(p[1], p[0])), length(sub(p[n - 2], p[0])));
      for (const Point& q : _loop) {
        if (length(sub(q, p[0])) >= reach - radius) return false;
      }
      for (uint32_t k : {1u, n - 3}) {
        _scratch = _loop;
        clipToRect(p[k], p[k + 1], radius);
        if (_scratch.size() >= 3 && std::abs(signedArea(_scratch)) > 1e-9) return false;
      }
    }
  }
  // Segments not next to one another must stay more than a pen's width apart. A lone closed
  // run of three segments or fewer, or an open one of two, has no such pair.
  if (_runs.size() == 1 && _segments.size() <= (_runs[0].closed ? 3U : 2U)) return true;
  const size_t n = _segments.size();
  _order.resize(n);
  for (uint32_t i = 0; i < n; ++i) _order[i] = i;
  const auto left = [&](uint32_t i) { return std::min(_segments[i].a.x, _segments[i].b.x); };
  std::sort(_order.begin(), _order.end(),
            [&](uint32_t i, uint32_t j) { return left(i) < left(j); });
  for (size_t i = 0; i < n; ++i) {
    const Segment& s = _segments[_order[i]];
    const double right = std::max(s.a.x, s.b.x) + 2 * radius;
    const double sTop = std::min(s.a.y, s.b.y) - 2 * radius;
    const double sBottom = std::max(s.a.y, s.b.y) + 2 * radius;
    for (size_t j = i + 1; j < n && left(_order[j]) <= right; ++j) {
      const Segment& t = _segments[_order[j]];
      if (std::max(t.a.y, t.b.y) < sTop || std::min(t.a.y, t.b.y) > sBottom) continue;
      if (adjacent(s, t) || ends(s, t)) continue;
      if (segmentDistance2(s.a, s.b, t.a, t.b) <= width2) return false;
    }
  }
  return true;
}

void StrokeCoverage::build(double radius, bool exact) {
  for (const Run& run : _runs) {
    const Point* p = &_runPoints[run.first];
    const uint32_t count = run.count;
    if (exact) {
      outline(run, radius);
      // Its butt ends over one another where it starts: the overlap counts once.
      if (run.loops && overlap(p[0], p[1], p[count - 2], p[0], radius)) addPiece(_scratch, -1);
      continue;
    }
    const uint32_t segments = run.closed ? count : count - 1;
    for (uint32_t k = 0; k < segments; ++k) addRect(p[k], p[(k + 1) % count], radius);
    const uint32_t joins = run.closed ? count : count - 2;
    for (uint32_t j = 0; j < joins; ++j) {
      const uint32_t v = run.closed ? j : j + 1;
      const Point a = p[(v + count - 1) % count];
      const Point b = p[v];
      const Point c = p[(v + 1) % count];
      const Point din = sub(b, a);
      const Point dout = sub(c, b);
      const double lin = length(din);
      const double lout = length(dout);
      if (lin <= 0 || lout <= 0) continue;
      const Point nin = mul(normal(din), radius / lin);
      const Point nout = mul(normal(dout), radius / lout);
      const double turn = cross(din, dout);
      if (turn == 0 && dot(din, dout) > 0) continue;  // straight on: the rectangles abut
      // The fan lies on the outer side of the turn.
      const double side = turn > 0 ? -1 : 1;
      addFan(b, add(b, mul(nin, side)), add(b, mul(nout, side)), side < 0, 1);
    }
    if (!run.closed && count >= 2) {
      if (run.capStart) {
        const Point a = p[0];
        const Point d = sub(p[1], a);
        const Point n = mul(normal(d), radius / length(d));
        addFan(a, add(a, n), sub(a, n), true, 1);
      }
      if (run.capEnd) {
        const Point b = p[count - 1];
        const Point d = sub(b, p[count - 2]);
        const Point n = mul(normal(d), radius / length(d));
        addFan(b, sub(b, n), add(b, n), true, 1);
      }
    }
  }
}

void StrokeCoverage::addPiece(std::span<const Point> polygon, float sign) {
  if (polygon.size() < 3) return;
  const double area = signedArea(polygon);
  if (std::abs(area) < 1e-12) return;
  // An edge walked downwards adds to the pixels on its right; a positive shoelace area has its
  // inside on the left of such an edge.
  addRaw(polygon, area > 0 ? -sign : sign);
}

// The pen's polygon between two of its points on the circle about centre: the centre, from,
// the pen's vertices strictly between, to.
void StrokeCoverage::addFan(Point centre, Point from, Point to, bool increasing, float sign) {
  std::vector<Point>& poly = _scratch2;
  poly.clear();
  poly.push_back(centre);
  poly.push_back(from);
  if (!arc(centre, from, to, increasing, poly)) return;
  poly.push_back(to);
  addPiece(poly, sign);
}

// Appends the pen's vertices strictly between from and to, two of its points on the circle
// about centre, going round the way asked. False when that way turns more than half a circle:
// a join so nearly straight that rounding swapped its sides. Angles are compared through cross
// and dot products, without atan2: a pen vertex closer to an end than EPS is left out, a margin
// far wider than their rounding, so either way of measuring takes the same vertices.
bool StrokeCoverage::arc(const Point& centre, const Point& from, const Point& to, bool increasing,
                         std::vector<Point>& out, int* sector) const {
  constexpr double EPS = 1e-9;
  // Half a circle and this much more is still half a circle.
  constexpr double OVER = 1e-6;
  const int n = static_cast<int>(_pen.size());
  const Point f = sub(from, centre);
  const Point t = sub(to, centre);
  const double turn = increasing ? cross(f, t) : cross(t, f);
  const double along = dot(f, t);
  if (turn <= 0 && along >= 0) return false;
  if (turn < 0 && turn * turn > OVER * OVER * dot(f, f) * dot(t, t)) return false;
  // Vertex indices go round the pen; stepping one at a time keeps them in [0, n).
  const auto at = [&](int j) { return _pen[static_cast<size_t>(j)]; };
  const auto after = [&](int j) { return j + 1 == n ? 0 : j + 1; };
  const auto before = [&](int j) { return j == 0 ? n - 1 : j - 1; };
  // The pen's sector holding f: vertex k at or before it, the next after it. A rough angle, or
  // the sector where the arc before ended, finds it within a vertex or two, the cross products
  // exactly (from any start: they move k to the one vertex whose successor turns past f).
  int k = 0;
  if (sector != nullptr && *sector >= 0) {
    k = *sector;
  } else {
    k = static_cast<int>(std::floor(roughAngle(f) * n / (2 * std::numbers::pi)));
    k = ((k % n) + n) % n;
  }
  for (int g = 0; g < n && cross(at(k), f) < 0; ++g) k = before(k);
  for (int g = 0; g < n && cross(at(after(k)), f) >= 0; ++g) k = after(k);
  // sin EPS times the radius squared: how far from an end, as a cross product, a vertex must be.
  const double near = EPS * _penRadius * _penRadius;
  if (increasing) {
    int j = after(k);
    if (cross(f, at(j)) <= near) j = after(j);
    for (int g = 0; g < n; ++g, j = after(j)) {
      const Point v = at(j);
      if (!(dot(v, t) < 0 || cross(v, t) > near)) break;
      out.push_back(add(centre, v));
    }
    if (sector != nullptr) *sector = before(j);
  } else {
    int j = k;
    if (cross(at(j), f) <= near) j = before(j);
    for (int g = 0; g < n; ++g, j = before(j)) {
      const Point v = at(j);
      if (!(dot(v, t) < 0 || cross(t, v) > near)) break;
      out.push_back(add(centre, v));
    }
    if (sector != nullptr) *sector = j;
  }
  return true;
}

// One side of the stroke (+1 its left, −1 its right) at a corner b between the unit directions
// u and w: the meeting point of the two offset lines on the inner side of the turn, the pen's
// arc on the outer side.
inline void StrokeCoverage::corner(const Point& b, const Point& u, const Point& w, double side,
                                   double radius, std::vector<Point>& out, int* sector) const {
  const Point nu = mul(normal(u), side * radius);
  const Point nw = mul(normal(w), side * radius);
  const double turn = cross(u, w);
  const double c = dot(u, w);
  if (turn == 0 && c > 0) {
    out.push_back(add(b, nu));
  } else if (turn * side > 0) {
    out.push_back(add(b, mul(add(nu, nw), 1 / (1 + c))));
  } else {
    out.push_back(add(b, nu));
    arc(b, add(b, nu), add(b, nw), side < 0, out, sector);
    out.push_back(add(b, nw));
  }
}

// A separate run's outline: the union's boundary, so that no edge is walked twice. Closed, its
// two sides are two loops, the inner one taken away.
void StrokeCoverage::outline(const Run& run, double radius) {
  const Point* p = &_runPoints[run.first];
  const uint32_t count = run.count;
  const auto unit = [&](uint32_t k) {
    const Point d = sub(p[(k + 1) % count], p[k]);
    return mul(d, 1 / length(d));
  };
  std::vector<Point>& left = _scratch;
  left.clear();
  if (run.closed) {
    std::vector<Point>& right = _loop;
    right.clear();
    Point u = unit(count - 1);
    for (uint32_t v = 0; v < count; ++v) {
      const Point w = unit(v);
      corner(p[v], u, w, 1, radius, left);
      corner(p[v], u, w, -1, radius, right);
      u = w;
    }
    addRaw(left, 1);
    addRaw(right, -1);
    return;
  }
  const Point first = unit(0);
  const Point last = unit(count - 2);
  const Point n0 = mul(normal(first), radius);
  const Point n1 = mul(normal(last), radius);
  const Point end = p[count - 1];
  left.push_back(add(p[0], n0));
  for (uint32_t v = 1; v + 1 < count; ++v) corner(p[v], unit(v - 1), unit(v), 1, radius, left);
  left.push_back(add(end, n1));
  if (run.capEnd) arc(end, add(end, n1), sub(end, n1), false, left);
  left.push_back(sub(end, n1));
  // The right side backwards is the left side of the polyline run backwards.
  for (uint32_t v = count - 1; v-- > 1;) {
    corner(p[v], mul(unit(v), -1), mul(unit(v - 1), -1), 1, radius, left);
  }
  left.push_back(sub(p[0], n0));
  if (run.capStart) arc(p[0], sub(p[0], n0), add(p[0], n0), false, left);
  addPiece(left, 1);
}

void StrokeCoverage::addRaw(std::span<const Point> polygon, float factor) {
  if (polygon.size() < 3) return;
  Piece piece;
  piece.first = static_cast<uint32_t>(_vertices.size());
  piece.count = static_cast<uint32_t>(polygon.size());
  piece.sign = factor;
  piece.top = INFINITY;
  piece.bottom = -INFINITY;
  for (const Point& v : polygon) {
    _vertices.push_back(v);
    piece.top = std::min(piece.top, v.y);
    piece.bottom = std::max(piece.bottom, v.y);
  }
  _pieces.push_back(piece);
}

void StrokeCoverage::addRect(Point a, Point b, double radius) {
  const Point d = sub(b, a);
  const double len = length(d);
  if (len <= 0) return;
  const Point n = mul(normal(d), radius / len);
  const std::array<Point, 4> r = {add(a, n), add(b, n), sub(b, n), sub(a, n)};
  addPiece(r, 1);
}

// Cuts the convex polygon in _scratch to the rectangle of a→b.
void StrokeCoverage::clipToRect(Point a, Point b, double radius) {
  std::vector<Point>& q = _scratch;
  const double len = length(sub(b, a));
  const Point d = mul(sub(b, a), 1 / len);
  const Point n = normal(d);
  clipHalfPlane(q, a, n, radius, _scratch2);
  clipHalfPlane(_scratch2, a, mul(n, -1), radius, q);
  clipHalfPlane(q, a, mul(d, -1), 0, _scratch2);
  clipHalfPlane(_scratch2, a, d, len, q);
}

// The overlap of the rectangles of a0→a1 and b0→b1, into _scratch; false when they do not
// overlap.
bool StrokeCoverage::overlap(Point a0, Point a1, Point b0, Point b1, double radius) {
  const Point d = sub(a1, a0);
  const Point n = mul(normal(d), radius / length(d));
  _scratch = {add(a0, n), add(a1, n), sub(a1, n), sub(a0, n)};
  clipToRect(b0, b1, radius);
  return _scratch.size() >= 3 && std::abs(signedArea(_scratch)) > 1e-12;
}

void StrokeCoverage::fillExact(int x0, int y0, int x1, int y1, CoverageSink& sink) {
  const int width = x1 - x0;
  _stride = width + 2;
  const int band = std::clamp(MAX_CELLS / _stride, 1, y1 - y0);
  const size_t cells = static_cast<size_t>(_stride) * static_cast<size_t>(band);
  if (_deltas.size() < cells) _deltas.resize(cells, 0.0f);
  if (_rowMin.size() < static_cast<size_t>(band)) {
    _rowMin.resize(static_cast<size_t>(band), INT_MAX);
    _rowMax.resize(static_cast<size_t>(band), -1);
  }
  if (_coverage.size() < static_cast<size_t>(width)) _coverage.resize(static_cast<size_t>(width));
  for (int top = y0; top < y1; top += band) {
    const int rows = std::min(band, y1 - top);
    for (const Piece& piece : _pieces) {
      if (piece.bottom <= top || piece.top >= top + rows) continue;
      const Point* v = &_vertices[piece.first];
      for (uint32_t i = 0; i < piece.count; ++i) {
        const Point p = v[i];
        const Point q = v[i + 1 == piece.count ? 0 : i + 1];
        line(p.x - x0, p.y - top, q.x - x0, q.y - top, piece.sign, rows);
      }
    }
    for (int r = 0; r < rows; ++r) emit(top + r, r, x0, width, sink);
  }
}

// Prepares the row buffer and the pieces in order of their tops.
void StrokeCoverage::prepareRows(int width) {
  _stride = width + 2;
  if (_deltas.size() < static_cast<size_t>(_stride)) _deltas.resize(static_cast<size_t>(_stride));
  if (_rowMin.empty()) {
    _rowMin.push_back(INT_MAX);
    _rowMax.push_back(-1);
  }
  if (_coverage.size() < static_cast<size_t>(width)) _coverage.resize(static_cast<size_t>(width));
  _order.resize(_pieces.size());
  for (uint32_t i = 0; i < _pieces.size(); ++i) _order[i] = i;
  std::sort(_order.begin(), _order.end(),
            [&](uint32_t i, uint32_t j) { return _pieces[i].top < _pieces[j].top; });
  _active.clear();
  _next = 0;
}

// The pieces that reach into row y; false when none does.
bool StrokeCoverage::activate(int y) {
  while (_next < _order.size() && _pieces[_order[_next]].top < y + 1) {
    _active.push_back(_order[_next++]);
  }
  std::erase_if(_active, [&](uint32_t i) { return _pieces[i].bottom <= y; });
  return !_active.empty();
}

// The first row at or after y that a piece not yet active reaches.
int StrokeCoverage::nextRow(int y) const {
  if (!_active.empty() || _next >= _order.size()) return y;
  return std::max(y, static_cast<int>(std::floor(_pieces[_order[_next]].top)));
}

// No anti-aliasing: a pixel is in when its centre is.
void StrokeCoverage::fillCentres(int x0, int y0, int x1, int y1, CoverageSink& sink) {
  const int width = x1 - x0;
  prepareRows(width);
  float* deltas = _deltas.data();
  int& lo = _rowMin[0];
  int& hi = _rowMax[0];
  for (int y = nextRow(y0); y < y1; y = nextRow(y + 1)) {
    if (!activate(y)) continue;
    const double ys = y + 0.5;
    _runsAcross.clear();
    for (uint32_t i : _active) {
      const Piece& piece = _pieces[i];
      if (ys < piece.top || ys >= piece.bottom) continue;
      const Point* v = &_vertices[piece.first];
      double l = INFINITY, r = -INFINITY;
      for (uint32_t e = 0; e < piece.count; ++e) {
        const Point p = v[e];
        const Point q = v[e + 1 == piece.count ? 0 : e + 1];
        if ((p.y <= ys) == (q.y <= ys)) continue;
        const double x = p.x + (ys - p.y) * (q.x - p.x) / (q.y - p.y);
        l = std::min(l, x);
        r = std::max(r, x);
      }
      if (l < r) _runsAcross.emplace_back(l - x0, r - x0);
    }
    for (const auto& [l, r] : _runsAcross) {
      const int il = static_cast<int>(std::clamp(std::ceil(l - 0.5), 0.0, 1.0 * width));
      const int ir = static_cast<int>(std::clamp(std::ceil(r - 0.5), 0.0, 1.0 * width));
      if (il >= ir) continue;
      // Overlapping runs add up; the coverage is capped at 1 when the row is read.
      deltas[il] += 1;
      deltas[ir] -= 1;
      lo = std::min(lo, il);
      hi = std::max(hi, ir);
    }
    emit(y, 0, x0, width, sink);
  }
}

// Where pieces overlap beyond a join: each row is cut into slabs, at every vertex inside it and
// at least every 1/15 of a pixel, so that across a slab each piece's span runs between two
// straight edges. The union of the spans at the slab's middle gives the outline's edges there,
// and their exact area goes into the row.
void StrokeCoverage::fillSlabs(int x0, int y0, int x1, int y1, CoverageSink& sink) {
  const int width = x1 - x0;
  prepareRows(width);
  for (int y = nextRow(y0); y < y1; y = nextRow(y + 1)) {
    if (!activate(y)) continue;
    _breaks.clear();
    for (int k = 0; k <= SLABS; ++k) _breaks.push_back(y + static_cast<double>(k) / SLABS);
    for (uint32_t i : _active) {
      const Piece& piece = _pieces[i];
      for (uint32_t e = 0; e < piece.count; ++e) {
        const double vy = _vertices[piece.first + e].y;
        if (vy > y && vy < y + 1) _breaks.push_back(vy);
      }
    }
    std::sort(_breaks.begin(), _breaks.end());
    for (size_t b = 0; b + 1 < _breaks.size(); ++b) {
      if (_breaks[b + 1] - _breaks[b] > 1e-9) slab(_breaks[b], _breaks[b + 1], y, x0);
    }
    emit(y, 0, x0, width, sink);
  }
}

// One slab of row y. Where two pieces' edges cross inside it the spans' order at the middle
// does not hold at its top or bottom; then it is cut in two, down to a sliver whose error
// cannot show.
void StrokeCoverage::slab(double ya, double yb, int y, int x0) {
  constexpr double THINNEST = 1.0 / 1024;
  const double ym = 0.5 * (ya + yb);
  _spans.clear();
  for (uint32_t i : _active) {
    const Piece& piece = _pieces[i];
    if (ym <= piece.top || ym >= piece.bottom) continue;
    const Point* v = &_vertices[piece.first];
    Span s{INFINITY, -INFINITY, 0, 0, 0, 0};
    for (uint32_t e = 0; e < piece.count; ++e) {
      const Point p = v[e];
      const Point q = v[e + 1 == piece.count ? 0 : e + 1];
      if ((p.y <= ym) == (q.y <= ym)) continue;
      const double slope = (q.x - p.x) / (q.y - p.y);
      const double x = p.x + (ym - p.y) * slope;
      if (x < s.middleLeft) {
        s.middleLeft = x;
        s.topLeft = p.x + (ya - p.y) * slope;
        s.bottomLeft = p.x + (yb - p.y) * slope;
      }
      if (x > s.middleRight) {
        s.middleRight = x;
        s.topRight = p.x + (ya - p.y) * slope;
        s.bottomRight = p.x + (yb - p.y) * slope;
      }
    }
    if (s.middleLeft < s.middleRight) _spans.push_back(s);
  }
  if (_spans.empty()) return;
  std::sort(_spans.begin(), _spans.end(),
            [](const Span& p, const Span& q) { return p.middleLeft < q.middleLeft; });
  // The union's runs, each from its first span's left edge to the right edge reaching farthest;
  // they hold across the slab when at its top and bottom as well each span starts before the
  // run so far ends (or, for a new run, after it), and the chosen edges stay outermost.
  bool holds = true;
  const size_t count = _spans.size();
  _runsAcross.clear();
  for (size_t s = 0; s < count;) {
    const size_t first = s;
    Span u = _spans[s];
    double topReach = u.topRight;
    double bottomReach = u.bottomRight;
    for (++s; s < count && _spans[s].middleLeft <= u.middleRight; ++s) {
      const Span& t = _spans[s];
      if (t.topLeft > topReach || t.bottomLeft > bottomReach || t.topLeft < u.topLeft ||
          t.bottomLeft < u.bottomLeft) {
        holds = false;
      }
      topReach = std::max(topReach, t.topRight);
      bottomReach = std::max(bottomReach, t.bottomRight);
      if (t.middleRight > u.middleRight) {
        u.middleRight = t.middleRight;
        u.topRight = t.topRight;
        u.bottomRight = t.bottomRight;
      }
    }
    if (u.topRight < topReach || u.bottomRight < bottomReach) holds = false;
    if (s < count && (_spans[s].topLeft <= topReach || _spans[s].bottomLeft <= bottomReach)) {
      holds = false;
    }
    if (!holds) break;
    _spans[first] = u;
    _runsAcross.emplace_back(static_cast<double>(first), 0);
  }
  if (!holds && yb - ya > THINNEST) {
    slab(ya, ym, y, x0);
    slab(ym, yb, y, x0);
    return;
  }
  if (!holds) {
    // A sliver: its runs at the middle, taken as they are.
    _runsAcross.clear();
    for (size_t s = 0; s < count;) {
      const size_t first = s;
      Span u = _spans[s];
      for (++s; s < count && _spans[s].middleLeft <= u.middleRight; ++s) {
        if (_spans[s].middleRight > u.middleRight) {
          u.middleRight = _spans[s].middleRight;
          u.topRight = _spans[s].topRight;
          u.bottomRight = _spans[s].bottomRight;
        }
      }
      _spans[first] = u;
      _runsAcross.emplace_back(static_cast<double>(first), 0);
    }
  }
  const double top = ya - y;
  const double bottom = yb - y;
  for (const auto& run : _runsAcross) {
    const Span& u = _spans[static_cast<size_t>(run.first)];
    line(u.topLeft - x0, top, u.bottomLeft - x0, bottom, 1, 1);
    line(u.topRight - x0, top, u.bottomRight - x0, bottom, -1, 1);
  }
}

// Walks the edge (xa, ya)→(xb, yb), in the band's cells, row by row; dir is +1 or −1 times the
// piece's sign. Outside the band's columns the edge runs along the nearest side instead, which
// leaves the coverage inside unchanged.
void StrokeCoverage::line(double xa, double ya, double xb, double yb, float dir, int rows) {
  if (ya == yb) return;
  if (ya > yb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
    dir = -dir;
  }
  if (yb <= 0 || ya >= rows) return;
  const double width = _stride - 2;
  const double slope = (xb - xa) / (yb - ya);
  if (xa >= 0 && xa <= width && xb >= 0 && xb <= width) {
    walk(xa, ya, xb, yb, slope, dir, rows);
    return;
  }
  std::array<double, 4> ys = {ya, yb, ya, ya};
  int cuts = 2;
  for (double side : {0.0, width}) {
    if ((xa < side && xb > side) || (xa > side && xb < side)) {
      ys[static_cast<size_t>(cuts++)] = ya + (side - xa) / slope;
    }
  }
  for (int i = 1; i < cuts; ++i) {
    for (int j = i; j > 0 && ys[static_cast<size_t>(j)] < ys[static_cast<size_t>(j) - 1]; --j) {
      std::swap(ys[static_cast<size_t>(j)], ys[static_cast<size_t>(j) - 1]);
    }
  }
  const auto xAt = [&](double y) {
    if (y == ya) return std::clamp(xa, 0.0, width);
    if (y == yb) return std::clamp(xb, 0.0, width);
    return std::clamp(xa + (y - ya) * slope, 0.0, width);
  };
  for (int c = 0; c + 1 < cuts; ++c) {
    const double top = ys[static_cast<size_t>(c)];
    const double bottom = ys[static_cast<size_t>(c) + 1];
    if (top >= bottom) continue;
    const double xt = xAt(top);
    const double xn = xAt(bottom);
    walk(xt, top, xn, bottom, (xn - xt) / (bottom - top), dir, rows);
  }
}

// The edge row by row, from (xa, ya) down to (xb, yb), both inside the band's columns. Rows
// but the first and last are whole: there the edge's share of a row and its steepness are known
// once for the edge.
void StrokeCoverage::walk(double xa, double ya, double xb, double yb, double slope, float dir,
                          int rows) {
  const double top = std::max(ya, 0.0);
  const double bottom = std::min(yb, static_cast<double>(rows));
  if (top >= bottom) return;
  const double width = _stride - 2;
  // The edge crosses 1 / |slope| of a row per pixel.
  const double inverse = slope != 0 ? 1 / std::abs(slope) : 0;
  int row = static_cast<int>(top);
  const auto stride = static_cast<size_t>(_stride);
  float* a = &_deltas[static_cast<size_t>(row) * stride];
  int* lo = &_rowMin[static_cast<size_t>(row)];
  int* hi = &_rowMax[static_cast<size_t>(row)];
  double y = top;
  double x = top == ya ? xa : std::clamp(xa + (top - ya) * slope, 0.0, width);
  // The first row, whole or not.
  {
    const double next = std::min(row + 1.0, bottom);
    const double xn = next == yb ? xb : std::clamp(xa + (next - ya) * slope, 0.0, width);
    const double dy = next - y;
    cell(a, lo, hi, x, xn, static_cast<float>(dir * dy), dy == 1 ? inverse : inverse / dy);
    x = xn;
    y = next;
    ++row;
  }
  // Whole rows: those whose bottom lies above the edge's.
  const double d = dir;
  for (; row + 1.0 < bottom; ++row) {
    a += stride;
    ++lo;
    ++hi;
    const double xn = std::clamp(xa + (row + 1.0 - ya) * slope, 0.0, width);
    cell(a, lo, hi, x, xn, static_cast<float>(d), inverse);
    x = xn;
    y = row + 1.0;
  }
  // The last row, whole or not.
  if (y < bottom) {
    a += stride;
    ++lo;
    ++hi;
    const double xn = bottom == yb ? xb : std::clamp(xa + (bottom - ya) * slope, 0.0, width);
    const double dy = bottom - y;
    cell(a, lo, hi, x, xn, static_cast<float>(dir * dy), dy == 1 ? inverse : inverse / dy);
  }
}

// Adds the coverage differences of one row's piece of an edge from x = xa to xb, d high, into
// the row's cells a and widens the row's range [lo, hi]. s is 1 / |xb − xa|, known to the caller.
void StrokeCoverage::cell(float* a, int* lo, int* hi, double xa, double xb, float d, double s) {
  const double xl = std::min(xa, xb);
  const double xr = std::max(xa, xb);
  const int i0 = static_cast<int>(xl);
  int last;
  if (xr <= i0 + 1) {
    const auto m = static_cast<float>(0.5 * (xl + xr) - i0);
    a[i0] += d * (1 - m);
    a[i0 + 1] += d * m;
    last = i0 + 1;
  } else {
    // Crossing pixels i0 … i1: the first and last keep a corner triangle, those between a
    // trapezoid whose share grows by s from one pixel to the next.
    const int i1 = static_cast<int>(xr);
    const double f0 = i0 + 1 - xl;
    const double fr = xr - i1;
    const double first = 0.5 * s * f0 * f0;
    const double end = 1 - 0.5 * s * fr * fr;
    a[i0] += static_cast<float>(d * first);
    if (i1 == i0 + 1) {
      a[i1] += static_cast<float>(d * (end - first));
    } else {
      const double second = s * (f0 + 0.5);
      a[i0 + 1] += static_cast<float>(d * (second - first));
      const auto step = static_cast<float>(d * s);
      for (int i = i0 + 2; i < i1; ++i) a[i] += step;
      a[i1] += static_cast<float>(d * (end - s * (i1 - xl - 0.5)));
    }
    a[i1 + 1] += static_cast<float>(d * (1 - end));
    last = i1 + 1;
  }
  *lo = std::min(*lo, i0);
  *hi = std::max(*hi, last);
}

void StrokeCoverage::emit(int y, int row, int x0, int width, CoverageSink& sink) {
  int& lo = _rowMin[static_cast<size_t>(row)];
  int& hi = _rowMax[static_cast<size_t>(row)];
  if (hi < 0) return;
  float* a = &_deltas[static_cast<size_t>(row) * static_cast<size_t>(_stride)];
  const int end = std::min(hi, width - 1);
  float* c = _coverage.data();
  float run = 0;
  for (int i = lo; i <= end; ++i) {
    run += a[i];
    a[i] = 0;
    const float v = std::min(run, 1.0f);
    c[i] = v < NOISE ? 0.0f : v;
  }
  for (int i = std::max(lo, end + 1); i <= std::min(hi, _stride - 1); ++i) a[i] = 0;
  int first = lo;
  int last = end;
  while (first <= last && c[first] == 0) ++first;
  while (last >= first && c[last] == 0) --last;
  if (first <= last) sink.row(y, x0 + first, last - first + 1, c + first);
  lo = INT_MAX;
  hi = -1;
}

}  // namespace vexelon
