#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/Geometry.h"
#include "platform/vector/Rasterizer.h"
#include "platform/vector/ScanConverter.h"
#include "platform/vector/StrokeCoverage.h"
#include "platform/vector/TriangleTiling.h"
#include "platform/vector/VectorScene.h"

namespace vexelon {

// What a scene drawn through one transform needs before any strip is painted: the transform's
// inverse and scale, each item's box in picture pixels, its rows and its run. Made once, it is
// read by the painters of every thread that draws a band of the picture.
struct LayerPlan {
  struct Box {
    float x0, y0, x1, y1;
  };
  Matrix m;
  Matrix inverse;
  double penScale = 1;
  std::vector<Box> fillBoxes;
  std::vector<std::array<Point, 3>> corners;  // of each triangle fill, in target pixels
  std::vector<Box> strokeBoxes;
  std::vector<std::pair<float, float>> itemRows;
  std::vector<uint32_t> runIds;  // the run of opaque fills each item belongs to
  // A run of triangles that tile is painted by its edges alone (see TriangleTiling): the fills
  // of such runs are marked, and fill i's edges are edges[edgeStart[i], edgeStart[i + 1]).
  std::vector<uint8_t> tiled;
  std::vector<uint32_t> edgeStart;
  std::vector<TriangleTiling::Edge> edges;

  void make(const VectorScene& drawing, const Matrix& transform);

 private:
  void tile(const VectorScene& drawing);

  TriangleTiling _tiling;
  std::vector<TriangleTiling::Triangle> _run;
  std::vector<uint32_t> _runFills, _counts;
  Box fillBox(const VectorScene& scene, const VectorScene::Fill& f) const;
  Box strokeBox(const VectorScene& scene, const VectorScene::Stroke& st) const;
};

// Paints a scene into a strip of rows of a transparent layer: premultiplied red, green, blue and
// alpha floats per pixel. Fills and strokes lie over one another in recording order, except that
// a run of opaque solid fills with nothing stroked in between is laid down by coverage: a pixel
// gets Σ coverage × colour of the fills that tile it and keeps (1 − Σ coverage) of what was under
// them, so fills that meet leave nothing of the layer showing between them. Triangles and other
// fills make runs of their own (a triangulation's incircles lie over its triangles); where a
// fill of another kind overlaps what its run already covers whole it goes over it instead.
// Keeps its buffers.
class LayerPainter {
 public:
  // Prepares the scene drawn through `transform` (drawing units to picture pixels).
  void prepare(const VectorScene& scene, const Matrix& transform, RenderQuality quality);
  // The same from a plan made elsewhere for the scene; both must outlive the painting.
  void prepare(const VectorScene& scene, const LayerPlan& plan, RenderQuality quality);
  // The rows [firstRow, firstRow + rows) are painted in strips that run from one multiple of
  // rowsPerStrip (in picture rows) to the next, cut to those rows. Strokes are drawn through
  // these strips of the whole picture, so rowsPerStrip must not depend on the window.
  void divide(int firstRow, int rows, int rowsPerStrip);
  size_t strips() const { return _stripStarts.size() - 1; }
  // Strip s, columns [x, x + width).
  Rect strip(size_t s, int x, int width) const;
  // Paints the rows of `strip` (picture pixels) into the layer, which must be clear. With
  // `direct`, the strip's pixel (0, 0) in an opaque picture `stride` pixels wide, it paints
  // straight into that picture instead: what a layer laid on by "normal" at full opacity gives.
  Status paint(const Rect& strip, uint32_t* direct = nullptr, int stride = 0);

  // The strip's pixel (x, y), in strip coordinates; four floats.
  float* pixel(int x, int y) { return &_layer[(static_cast<size_t>(y) * _strip.width + x) * 4]; }
  // Columns [first, end) of a strip row that hold something.
  int first(int y) const { return _layerMin[y]; }
  int end(int y) const { return _layerMax[y]; }
  // After the strip has been composited: the layer is clear again.
  void clearTouched();

 private:
  using Box = LayerPlan::Box;
  class RunSink;
  class OverSink;
  class GradientSink;
  class CropSink;
  class KeepSink;

  Status ensure(const Rect& strip);
  uint32_t* directRow(int y) const { return _direct + static_cast<size_t>(y) * _directStride; }
  bool visible(const Box& b) const;
  void coverFill(const VectorScene::Fill& f, CoverageSink& sink);
  void fillOver(const VectorScene::Fill& f);
  bool sameShape(const VectorScene::Fill& f, const VectorScene::Fill& g) const;
  void fillRun(uint32_t index);
  void triangleRun(const VectorScene::Fill& f, const std::array<Point, 3>& corners);
  void endTriangleRun();
  void tiledRun(uint32_t index);
  void endTiledRun();
  void endRun();
  void stroke(const VectorScene::Stroke& st, const Box& box);
  void polygonEdges(const std::vector<Point>& pts);
  // The contour in target pixels into _points: a circle closed, its first point not repeated.
  void flattenContour(const VectorScene::Contour& c,
                      const std::vector<VectorScene::Segment>& segments);
  void touchLayer(int y, int x0, int x1);

  const VectorScene* _scene = nullptr;
  LayerPlan _ownPlan;
  const LayerPlan* _plan = &_ownPlan;
  RenderQuality _quality = RenderQuality::High;

  Rect _strip;
  std::vector<float> _layer;
  // The items reaching each strip, in recording order: _stripItems[_stripStarts[s] ...].
  std::vector<size_t> _stripStarts, _stripFill;
  std::vector<uint32_t> _stripItems;
  int _firstRow = 0, _lastRow = 0, _rowsPerStrip = 1;
  int64_t _firstStrip = 0;  // the strip that holds _firstRow, counted from picture row 0
  uint32_t _openRun = 0;
  std::vector<float> _runCover;  // Σ coverage of the current run; < 0: painted already
  std::vector<float> _runColor;  // Σ coverage × colour
  // A run of triangles paints their insides at once and sums, in the pixels their edges cross,
  // coverage × colour (red, green, blue in 0–255, and 1) as exact integers. Such a pixel gets
  // the next slot of sums when first crossed (_slotOf: its slot + 1, or 0), so that the sums of
  // a strip lie close together.
  struct Sums {
    uint32_t red, green, blue, area;
  };
  std::vector<uint32_t> _slotOf;
  std::vector<Sums> _slots;
  std::vector<uint64_t> _slotPixels;  // row << 32 | column of each slot
  size_t _slotCount = 0;
  bool _trianglesOpen = false;
  bool _tiledOpen = false;
  std::vector<int32_t> _rowSums;  // a row's four sums per pixel, while a tiled run ends
  std::vector<int> _layerMin, _layerMax, _runMin, _runMax;
  bool _runOpen = false;
  uint32_t* _direct = nullptr;
  int _directStride = 0;
  // The coverage of the last fill laid over the layer in this strip, kept for fills of the same
  // shape right after it (a triangle shaded by several gradients): rows (y, x, count) in order.
  const VectorScene::Fill* _keptFill = nullptr;
  std::vector<std::array<int, 3>> _keptRows;
  std::vector<float> _keptCoverage;
  ScanConverter _converter;
  StrokeCoverage _strokes;
  std::vector<Point> _points;
};

}  // namespace vexelon
