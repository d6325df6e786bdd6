#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/raster/Geometry.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {

// Anti-aliased triangles that share an edge each cover the edge's pixels only in part, and
// laid over one another they leave a trace of the background along the edge (coverage a and
// 1 − a give 1 − a(1 − a), not 1). For opaque solid triangles this closes those seams without
// moving any edge: the earlier of two triangles that share an edge reaches `reach` target pixels
// into the later one across that edge. The later one, opaque, covers the extra strip again and
// its anti-aliased edge then lies over the earlier colour instead of the background, which is
// the mix of the two colours by area. Only the strip's ends near the shared corners can touch
// a third triangle, within `reach` of the corner.
class TriangleSeams {
 public:
  // At most three corners, each followed by the two points of its edge's strip.
  using Polygon = std::array<Point, 9>;

  // reach 0 finds the opaque triangles without reaching under anything.
  void analyze(const VectorScene& scene, const Matrix& transform, double reach);

  // True when the fill is one opaque solid triangle; then `out` receives the polygon to fill
  // (the triangle and its strips, in drawing units, turning the same way in target pixels for
  // every triangle so that several can share one non-zero fill) and `count` its points.
  bool polygon(uint32_t fillIndex, Polygon& out, int& count) const;

 private:
  struct Tri {
    std::array<Point, 3> v;
    std::array<std::array<Point, 2>, 3> strip;
    uint8_t reaches = 0;  // bit k: the edge v[k] → v[k + 1] has a strip
    bool reversed = false;
  };
  struct Entry {
    double key[4];
    uint32_t tri;  // UINT32_MAX: empty slot
    uint8_t edge;
    int8_t side;
  };

  Entry& find(const double (&key)[4]);

  std::vector<uint32_t> _triOfFill;  // UINT32_MAX: not an opaque triangle
  std::vector<Tri> _tris;
  std::vector<Entry> _table;
  size_t _mask = 0;
};

}  // namespace vexelon
