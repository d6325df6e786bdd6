#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/raster/BitmapData.h"
#include "platform/raster/Geometry.h"
#include "platform/vector/Graphics.h"
#include "triangulation/Triangle.h"

namespace vexelon {

using TriangleList = std::vector<Triangle*>;

// How drawRoundedTriangles paints its shapes. With both colour flags off the shapes take the
// fill and stroke the caller left current.
struct RoundedShapeOptions {
  double fillAlpha = 1;
  double lineAlpha = 0;
  double lineThickness = 0;
  bool colorFills = false;     // each shape filled with its triangle's colour
  bool colorOutlines = false;  // each shape outlined in its triangle's colour
  bool flintStone = false;     // cut corners instead of rounded ones
};

// How drawAdaptativeThicknessLines strokes each edge: (lightness factor × amp)² × scale wide.
struct AdaptiveLineOptions {
  double amp = 0;
  double scale = 0;
  double alpha = 1;
  bool inverted = false;          // thicker where the edge is darker
  std::optional<uint32_t> color;  // empty: each edge in its own colour
};

// The per-triangle drawing families of the compositor: each draws the whole list, in list order,
// into the triangle layer. None ends the last fill it began; the compositor does.
class Renderer {
 public:
  // --- fills ---
  static void resetAllTriangleRenderEffects(const TriangleList& triangles);
  static void clearTriangleRenderEffect(Triangle& triangle);
  static void drawCircularSaturationFillTriangles(Graphics& g, const TriangleList& triangles,
                                                  double alpha, double extraSaturation, int w,
                                                  int h);
  static void drawCircularRandomDisappearFillTriangles(Graphics& g, const TriangleList& triangles,
                                                       double alpha, int w, int h);
  static void drawLinearRandomDisappearFillTriangles(Graphics& g, const TriangleList& triangles,
                                                     double alpha);
  static void drawToonFillTriangles(Graphics& g, const TriangleList& triangles, double alpha);
  static void drawSuperPopFillTriangles(Graphics& g, const TriangleList& triangles, double alpha,
                                        int w, int h);
  static void drawGradientFillTriangles(Graphics& g, const TriangleList& triangles);
  static void drawTriangleIncircles(Graphics& g, const TriangleList& triangles, double alpha);
  static double getCircularRatio(const Site& sa, const Site& sb, const Site& sc, double cx,
                                 double cy);

  // --- outlines and shapes ---
  static void drawRoundedTriangles(Graphics& g, const TriangleList& triangles,
                                   const RoundedShapeOptions& options);
  static double getAverageDistance(const Point& p0, const Point& p1, const Point& p2);
  static void drawRoundedTriangle(Graphics& g, const Point& p0, const Point& p1, const Point& p2);
  static void drawFlintStoneTriangle(Graphics& g, const Point& p0, const Point& p1,
                                     const Point& p2);
  static void drawWithCurrentGraphicSettings(Graphics& g, const TriangleList& triangles);
  static void drawMultiColorOutlines(Graphics& g, const TriangleList& triangles, double thickness,
                                     double alpha);
  static double lightToThickness(uint32_t c);
  static double lightToThicknessInverted(uint32_t c);
  static void drawAdaptativeThicknessLines(Graphics& g, const TriangleList& triangles,
                                           const AdaptiveLineOptions& options);
  static void drawGradientOutlineTriangles(Graphics& g, const TriangleList& triangles,
                                           double thickness, double alpha);
  static double dist(int x0, int y0, int x1, int y1);

  // --- markers for one or two sites, straight into an opaque target ---
  static void drawX(BitmapData& dst, int x, int y);
  static void zefla(BitmapData& dst, int x0, int y0, int x1, int y1, uint32_t c);
};

}  // namespace vexelon
