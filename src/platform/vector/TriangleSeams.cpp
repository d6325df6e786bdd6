/*
 * Finds the opaque one-contour triangles of a scene and lets an earlier one reach under a later
 * one across a shared edge. analyze collects them in _tris, then walks them in fill order through
 * a hash table keyed by edge ends, writing each strip into the edge's earlier owner. polygon reads
 * those results back, so it answers for the scene analyzed last. Corners and strips stay in
 * drawing units; the transform only serves to measure turning and distance.
 */
#include "platform/vector/TriangleSeams.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace vexelon {
namespace {

constexpr uint32_t NONE = UINT32_MAX;

double cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool before(Point a, Point b) {
  return a.x < b.x || (a.x == b.x && a.y < b.y);
}

uint64_t mix(uint64_t h, double v) {
  uint64_t bits = 0;
  v += 0.0;  // -0 and +0 hash alike, as they compare equal
  std::memcpy(&bits, &v, sizeof bits);
  h ^= bits + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ULL;
}

// The fill as one opaque solid triangle: a single closed contour of two or three lines.
bool asTriangle(const VectorScene& scene, const VectorScene::Fill& f, std::array<Point, 3>& v) {
  if (f.gradient || f.alpha < 1 || f.contourCount != 1) return false;
  const VectorScene::Contour& c = scene.contours[f.firstContour];
  if (c.radius > 0 || c.count < 2 || c.count > 3) return false;
  const VectorScene::Segment* s = &scene.fillSegments[c.first];
  if (s[0].curve || s[1].curve) return false;
  // Two lines leave the closing side implied; a third must end exactly on the start, or the
  // contour has a fourth corner.
  if (c.count == 3 && (s[2].curve || s[2].x != c.start.x || s[2].y != c.start.y)) return false;
  v = {c.start, Point{s[0].x, s[0].y}, Point{s[1].x, s[1].y}};
  const double area = cross(v[0], v[1], v[2]);
  return area != 0 && std::isfinite(area);
}

}  // namespace

// Returns the edge's entry or, failing that, the empty slot where it belongs. The loop has no
// other exit, so the table must keep a free slot. memcmp compares bits, so the key must come with
// −0 already turned into +0.
TriangleSeams::Entry& TriangleSeams::find(const double (&key)[4]) {
  uint64_t h = 0;
  for (double k : key) h = mix(h, k);
  for (size_t i = (h ^ (h >> 29)) & _mask;; i = (i + 1) & _mask) {
    Entry& e = _table[i];
    if (e.tri == NONE || std::memcmp(e.key, key, sizeof key) == 0) return e;
  }
}

void TriangleSeams::analyze(const VectorScene& scene, const Matrix& transform, double reach) {
  _triOfFill.assign(scene.fills.size(), NONE);
  _tris.clear();
  for (uint32_t i = 0; i < scene.fills.size(); ++i) {
    Tri t;
    if (!asTriangle(scene, scene.fills[i], t.v)) continue;
    const Point a = transform.transformPoint(t.v[0]);
    const Point b = transform.transformPoint(t.v[1]);
    const Point c = transform.transformPoint(t.v[2]);
    // Measured after the transform, since a mirroring matrix flips the turning.
    t.reversed = cross(a, b, c) < 0;
    _triOfFill[i] = static_cast<uint32_t>(_tris.size());
    _tris.push_back(t);
  }
  if (!(reach > 0) || _tris.size() < 2) return;

  // Fills are numbered in painting order, so the entry of an edge always holds the latest
  // triangle on it; a triangle on the other side of it comes later and is reached into.
  const size_t capacity = std::bit_ceil(_tris.size() * 3 * 2);
  _mask = capacity - 1;
  Entry empty{};
  empty.tri = NONE;
  _table.assign(capacity, empty);
  for (uint32_t ti = 0; ti < _tris.size(); ++ti) {
    const std::array<Point, 3> v = _tris[ti].v;
    for (uint8_t k = 0; k < 3; ++k) {
      Point p = v[k];
      Point q = v[(k + 1) % 3];
      const Point r = v[(k + 2) % 3];
      if (before(q, p)) std::swap(p, q);
      const double key[4] = {p.x + 0.0, p.y + 0.0, q.x + 0.0, q.y + 0.0};
      const auto side = static_cast<int8_t>(cross(p, q, r) > 0 ? 1 : -1);
      Entry& e = find(key);
      // A triangle on the owner's own side gets no strip under it, but still takes over the entry
      // below.
      if (e.tri != NONE && e.side != side) {
        Tri& owner = _tris[e.tri];
        if ((owner.reaches & (1U << e.edge)) == 0) {
          // The strip lies in this triangle, between the shared edge and a parallel at `reach`
          // target pixels (the whole triangle when it is thinner than that).
          const Point op = owner.v[e.edge];
          const Point oq = owner.v[(e.edge + 1) % 3];
          const Point tp = transform.transformPoint(op);
          const Point tq = transform.transformPoint(oq);
          const Point tr = transform.transformPoint(r);
          const double len = std::hypot(tq.x - tp.x, tq.y - tp.y);
          const double height = std::abs(cross(tp, tq, tr)) / len;
          // With reach 0.5 and height 10, f is 0.05: both ends move a twentieth of the way to r,
          // so the far side lies 0.5 from the edge. At height 0.3, f is 1 and both land on r.
          const double f = height > reach ? reach / height : 1.0;
          if (std::isfinite(f)) {
            owner.strip[e.edge] = {Point{op.x + (r.x - op.x) * f, op.y + (r.y - op.y) * f},
                                   Point{oq.x + (r.x - oq.x) * f, oq.y + (r.y - oq.y) * f}};
            owner.reaches = static_cast<uint8_t>(owner.reaches | (1U << e.edge));
          }
        }
      }
      std::memcpy(e.key, key, sizeof key);
      e.tri = ti;
      e.edge = k;
      e.side = side;
    }
  }
}

bool TriangleSeams::polygon(uint32_t fillIndex, Polygon& out, int& count) const {
  if (fillIndex >= _triOfFill.size() || _triOfFill[fillIndex] == NONE) return false;
  const Tri& t = _tris[_triOfFill[fillIndex]];
  count = 0;
  for (int k = 0; k < 3; ++k) {
    out[count++] = t.v[k];
    // The strip's points are stored in this triangle's own walking order, so they fit between
    // corner k and the next.
    if ((t.reaches & (1U << k)) != 0) {
      out[count++] = t.strip[k][0];
      out[count++] = t.strip[k][1];
    }
  }
  if (t.reversed) std::reverse(out.begin(), out.begin() + count);
  return true;
}

}  // namespace vexelon
