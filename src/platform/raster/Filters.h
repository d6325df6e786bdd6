#pragma once

#include <array>
#include <vector>

namespace vexelon {

// 4 × 5 colour matrix, row by row for red, green, blue and alpha:
// r' = m[0]·r + m[1]·g + m[2]·b + m[3]·a + m[4], and so on; results clamped to 0–255.
struct ColorMatrix {
  std::array<double, 20> m{};
};

// A convolution over red, green and blue; alpha is kept. Pixels beyond the edge are copies of
// the nearest edge pixel; each result is clamped to 0–255.
struct ConvolutionKernel {
  int columns = 0;
  int rows = 0;
  std::vector<double> matrix;
  double divisor = 1;
  double bias = 0;
};

enum class ThresholdOperation { Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };

}  // namespace vexelon
