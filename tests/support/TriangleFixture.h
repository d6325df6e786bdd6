#pragma once

#include <cstdint>
#include <deque>
#include <variant>
#include <vector>

#include "platform/vector/Graphics.h"
#include "renderers/Renderer.h"
#include "triangulation/Site.h"
#include "triangulation/Triangle.h"

namespace vexelon::testing {

// A few triangles made by hand; sites and triangles keep their addresses as more are added.
class TriangleFixture {
 public:
  Triangle& add(Site a, Site b, Site c, uint32_t colorMid = 0) {
    Site* pa = &_sites.emplace_back(a);
    Site* pb = &_sites.emplace_back(b);
    Site* pc = &_sites.emplace_back(c);
    Triangle& t = _triangles.emplace_back();
    t.sa = pa;
    t.sb = pb;
    t.sc = pc;
    t.colorMid = colorMid;
    _list.push_back(&t);
    return t;
  }
  // A small triangle whose centroid is exactly (cx, cy).
  Triangle& addAround(int cx, int cy, uint32_t colorMid) {
    return add({0, cx - 1, cy - 1}, {0, cx + 2, cy - 1}, {0, cx - 1, cy + 2}, colorMid);
  }
  const TriangleList& list() const { return _list; }
  Triangle& operator[](size_t i) { return *_list[i]; }

 private:
  std::deque<Site> _sites;
  std::deque<Triangle> _triangles;
  TriangleList _list;
};

// The recorded operations of one kind, in order.
template <typename Op>
std::vector<Op> opsOf(const Graphics& g) {
  std::vector<Op> out;
  for (const GraphicsOp& op : g.ops()) {
    if (const Op* o = std::get_if<Op>(&op)) out.push_back(*o);
  }
  return out;
}

}  // namespace vexelon::testing
