#pragma once

#include <optional>
#include <string_view>

#include "platform/raster/Geometry.h"

namespace vexelon {

// The matrix of an SVG transform attribute ("translate(10 20) rotate(45)" and the rest of
// the grammar), or nothing when it does not parse.
std::optional<Matrix> parseSvgTransform(std::string_view text);

}  // namespace vexelon
