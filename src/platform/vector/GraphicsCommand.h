#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace vexelon {

// The two draw commands a triangle carries, replayed by the plain fill in one call.
struct GraphicsSolidFill {
  uint32_t color = 0;
  double alpha = 1;
};

struct GraphicsTrianglePath {
  std::array<double, 6> data{};
};

using GraphicsCommand = std::variant<const GraphicsSolidFill*, const GraphicsTrianglePath*>;
using GraphicsData = std::vector<GraphicsCommand>;

}  // namespace vexelon
