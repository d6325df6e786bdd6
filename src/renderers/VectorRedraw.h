#pragma once

#include <vector>

#include "triangulation/Triangle.h"

namespace vexelon {

class Dizor;
class VectorSink;

// The drawing units of a redraw.
struct VectorUnits {
  double scale = 1;       // site coordinates to drawing units
  double millimetre = 1;  // drawing units in a millimetre: line widths and dots are millimetres
};

// Redraws the triangle list as plain vector fills and strokes, with the colours, outline widths
// and incircles the last render stored in the triangles. Gradients and fill effects come out as
// their plain colours: a vector file is for editing the shapes, not the screen's look.
class VectorRedraw {
 public:
  // Corner cut of the exported rounded shape, twice the screen's; its cubic corner hugs the
  // vertex closer than the screen's quadratic one.
  static constexpr double ROUNDED_FACTOR = 0.5;
  static constexpr double DOT_RADIUS = 1;  // millimetres
  // Photo pixels are drawn at a point each, near enough: 25.4 / 72 = 0.3528 mm.
  static constexpr double MILLIMETRES_PER_PIXEL = 0.353;

  // `width` and `height` are the picture's pixel counts.
  static void draw(VectorSink& sink, const std::vector<Triangle*>& triangles, int width, int height,
                   const VectorUnits& units, const Dizor& settings);
};

}  // namespace vexelon
