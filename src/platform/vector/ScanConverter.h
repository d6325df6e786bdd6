#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/Geometry.h"
#include "platform/vector/CoverageSink.h"
#include "platform/vector/Rasterizer.h"

namespace vexelon {

enum class FillRule { NonZero, EvenOdd };

// Turns the edges of one shape into its pixels' coverage inside a window of the picture. High
// and medium quality give each pixel the exact area the shape covers; low samples the pixel's
// centre. Each edge adds to a row of cells what it covers of them, in 1/2^20 units, as the
// difference of a running total computed from the edge alone; a prefix sum along the row gives
// the coverage. Because the totals are integers and depend on nothing but the edge and the row,
// a window of the picture gets exactly the bytes of the same pixels drawn whole, and two shapes
// that share an edge split its pixels with nothing left over. Buffers are kept between shapes.
class ScanConverter {
 public:
  static constexpr int ONE_BITS = 20;
  static constexpr int32_t ONE = 1 << ONE_BITS;

  // The window in picture pixels; the shape's rows start empty. Fails only when memory runs out.
  Status reset(const Rect& window, RenderQuality quality);
  // Edges added from now on count with this sign (+1 or −1), to turn a shape the positive way.
  void setSign(int32_t sign) { _sign = sign; }
  // An edge in picture pixels; coordinates must be finite.
  void line(Point a, Point b);
  // Two sums of cells kept apart from the shape's: each cell the edge adds to gains its units
  // times w (as the edge is given, top to bottom or not), modulo 2^64. Read by drainWeighted.
  struct Weights {
    uint64_t v[2];
  };
  void line(Point a, Point b, const Weights& w);
  // Hands the covered rows to the sink (picture pixels), clearing the cells for the next shape.
  void sweep(FillRule rule, CoverageSink& sink);
  // Hands each touched row's cells (before the prefix sum) to fn(row, first, last, cells), rows
  // counted from the window's top and cells from its left, `last` possibly the scratch cell
  // `width`; fn leaves cells [first, last] 0 for the next shape, as it reads them.
  template <typename F>
  void drain(F&& fn) {
    for (int r = _rowLo; r <= _rowHi; ++r) {
      const int c0 = _rowMin[r];
      const int c1 = _rowMax[r];
      if (c0 > c1) continue;
      fn(r, c0, c1, &_acc[static_cast<size_t>(r) * _stride]);
      _rowMin[r] = INT_MAX;
      _rowMax[r] = -1;
    }
    _rowLo = INT_MAX;
    _rowHi = -1;
  }
  // drain for the weighted cells: fn(row, first, last, cells), which it leaves 0 as it reads.
  template <typename F>
  void drainWeighted(F&& fn) {
    for (int r = _rowLo; r <= _rowHi; ++r) {
      const int c0 = _rowMin[r];
      const int c1 = _rowMax[r];
      if (c0 > c1) continue;
      fn(r, c0, c1, &_weighted[static_cast<size_t>(r) * _stride]);
      _rowMin[r] = INT_MAX;
      _rowMax[r] = -1;
    }
    _rowLo = INT_MAX;
    _rowHi = -1;
  }
  const Rect& window() const { return _window; }

 private:
  // The edge's parts in the window: add(cell index, units with the sign).
  template <typename Add>
  void walk(Point a, Point b, int32_t sign, Add&& add);
  void track(int row, int first, int last) {
    _rowMin[row] = std::min(_rowMin[row], first);
    _rowMax[row] = std::max(_rowMax[row], last);
    _rowLo = std::min(_rowLo, row);
    _rowHi = std::max(_rowHi, row);
  }

  Rect _window;
  bool _centres = false;
  int32_t _sign = 1;
  size_t _stride = 0;
  std::vector<int32_t> _acc;
  std::vector<Weights> _weighted;
  std::vector<int> _rowMin, _rowMax;
  int _rowLo = 0, _rowHi = -1;
  std::vector<float> _coverage;
};

}  // namespace vexelon
