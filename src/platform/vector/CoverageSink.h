#pragma once

namespace vexelon {

// Receives a shape's coverage a row at a time: rows in increasing y, each at most once, and in a
// row `count` pixels from x, coverage[i] in [0, 1] being the part of pixel (x + i, y) that the
// shape covers. The pointer is valid only during the call.
class CoverageSink {
 public:
  virtual void row(int y, int x, int count, const float* coverage) = 0;

 protected:
  CoverageSink() = default;
  CoverageSink(const CoverageSink&) = default;
  CoverageSink& operator=(const CoverageSink&) = default;
  ~CoverageSink() = default;
};

}  // namespace vexelon
