#include "platform/vector/TriangleTiling.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vexelon {
namespace {

bool same(Point a, Point b) {
  return a.x == b.x && a.y == b.y;
}

uint64_t mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 29;
  return h;
}

// A point's hash; + 0.0 makes −0 the same as 0.
uint64_t hashOf(Point p) {
  const auto x = std::bit_cast<uint64_t>(p.x + 0.0);
  const auto y = std::bit_cast<uint64_t>(p.y + 0.0);
  return x * 0x9E3779B97F4A7C15ULL ^ std::rotl(y * 0xC2B2AE3D27D4EB4FULL, 31);
}

double cross(Point u, Point v) {
  return u.x * v.y - u.y * v.x;
}

// Directions pointing to the upper half turn, angle in [0, π).
bool upper(Point e) {
  return e.y > 0 || (e.y == 0 && e.x > 0);
}

// A corner that turns less than this (in radians, roughly) goes straight on.
constexpr double STRAIGHT = 1e-9;

size_t tableSize(size_t entries) {
  return std::bit_ceil(std::max<size_t>(2 * entries, 16));
}

}  // namespace

bool TriangleTiling::build(std::span<const Triangle> run, std::vector<Edge>& edges,
                           std::vector<uint32_t>& counts) {
  const size_t base = edges.size();
  _sides.clear();
  counts.assign(run.size(), 0);
  _edgeTable.assign(tableSize(3 * run.size()), 0);
  const size_t mask = _edgeTable.size() - 1;
  const auto fail = [&] {
    edges.resize(base);
    return false;
  };
  for (size_t t = 0; t < run.size(); ++t) {
    std::array<Point, 3> p = run[t].corners;
    const double turn =
        cross({p[1].x - p[0].x, p[1].y - p[0].y}, {p[2].x - p[0].x, p[2].y - p[0].y});
    if (!(turn != 0) || !std::isfinite(turn)) return fail();
    // Every triangle the way round that counts positive with a sign of +1 (see ScanConverter).
    if (turn > 0) std::swap(p[1], p[2]);
    const uint32_t rgb = run[t].color;
    const uint64_t lanes[2] = {((rgb >> 16) & 0xFF) + (uint64_t{(rgb >> 8) & 0xFF} << 32),
                               (rgb & 0xFF) + (uint64_t{1} << 32)};
    for (int k = 0; k < 3; ++k) {
      const Point from = p[k];
      const Point to = p[(k + 1) % 3];
      // Walked from top to bottom (a level one from left to right), an edge that goes the other
      // way counts negative.
      const bool down = from.y < to.y || (from.y == to.y && from.x < to.x);
      const uint64_t sign = down ? 1U : 0U - uint64_t{1};
      size_t at = mix(hashOf(from) + hashOf(to)) & mask;
      for (;;) {
        const uint32_t s = _edgeTable[at];
        if (s == 0) break;
        const Side& side = _sides[s - 1];
        if ((same(side.from, from) && same(side.to, to)) ||
            (same(side.from, to) && same(side.to, from))) {
          break;
        }
        at = (at + 1) & mask;
      }
      if (const uint32_t s = _edgeTable[at]; s != 0) {
        Side& side = _sides[s - 1];
        // A second triangle on the same side of an edge, or a third, lies over the others.
        if (side.shared || same(side.from, from)) return fail();
        side.shared = true;
        Edge& e = edges[base + s - 1];
        for (int c = 0; c < 2; ++c) e.w.v[c] += sign * lanes[c];
        continue;
      }
      _sides.push_back({from, to, false});
      _edgeTable[at] = static_cast<uint32_t>(_sides.size());
      Edge e{down ? from : to, down ? to : from, {}};
      for (int c = 0; c < 2; ++c) e.w.v[c] = sign * lanes[c];
      edges.push_back(e);
      ++counts[t];
    }
  }
  if (!outlineIsConvex()) return fail();
  return true;
}

// The unshared sides must join into one outline that turns one way, once round: a convex
// polygon, inside which each point lies in exactly one triangle.
bool TriangleTiling::outlineIsConvex() {
  _open.clear();
  for (size_t i = 0; i < _sides.size(); ++i) {
    if (!_sides[i].shared) _open.push_back(static_cast<uint32_t>(i));
  }
  if (_open.size() < 3) return false;
  _startTable.assign(tableSize(_open.size()), 0);
  const size_t mask = _startTable.size() - 1;
  const auto find = [&](Point from) -> uint32_t& {
    size_t at = mix(hashOf(from)) & mask;
    while (_startTable[at] != 0 && !same(_sides[_open[_startTable[at] - 1]].from, from)) {
      at = (at + 1) & mask;
    }
    return _startTable[at];
  };
  for (size_t i = 0; i < _open.size(); ++i) {
    uint32_t& s = find(_sides[_open[i]].from);
    if (s != 0) return false;  // two outlines touch there
    s = static_cast<uint32_t>(i + 1);
  }
  size_t steps = 0;
  int crossings = 0;
  uint32_t at = 0;
  do {
    const Side& side = _sides[_open[at]];
    const uint32_t next = find(side.to);
    if (next == 0) return false;
    const Side& after = _sides[_open[next - 1]];
    const Point e0{side.to.x - side.from.x, side.to.y - side.from.y};
    const Point e1{after.to.x - after.from.x, after.to.y - after.from.y};
    // The triangles turn negative (see build): so must every corner, or go straight on. Corners
    // on a side, once turned and scaled, may bend outwards by the rounding of the transform:
    // what two triangles could both cover there is far less than the coverage's least unit.
    const double turn = cross(e0, e1);
    const double straight =
        STRAIGHT * (std::abs(e0.x) + std::abs(e0.y)) * (std::abs(e1.x) + std::abs(e1.y));
    if (turn > straight || (turn >= -straight && e0.x * e1.x + e0.y * e1.y <= 0)) return false;
    if (upper(e0) && !upper(e1)) ++crossings;
    at = next - 1;
    ++steps;
  } while (at != 0 && steps <= _open.size());
  return at == 0 && steps == _open.size() && crossings == 1;
}

}  // namespace vexelon
