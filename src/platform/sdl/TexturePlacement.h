#pragma once

#include "platform/raster/Geometry.h"

namespace vexelon {

// A picture drawn through a matrix, as a renderer that scales a rectangle, mirrors it and
// turns it about its top-left corner places it: the matrix maps the picture's (0, 0) to the
// rectangle's corner (x, y) before the turn. A matrix that slants the picture has no such
// placement and must be drawn as triangles.
struct TexturePlacement {
  // False for a matrix that flattens the picture to nothing or holds a non-finite number.
  bool visible = false;
  bool slanted = false;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // Degrees, clockwise on the screen; exact multiples of 90 come out exact.
  double angle = 0;
  bool flipHorizontal = false;
  bool flipVertical = false;

  static TexturePlacement of(const Matrix& m, int pictureWidth, int pictureHeight);
};

}  // namespace vexelon
