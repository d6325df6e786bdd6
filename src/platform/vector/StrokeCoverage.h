#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/raster/Geometry.h"
#include "platform/vector/CoverageSink.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/Rasterizer.h"

namespace vexelon {

// The pen a stroke is drawn with, in target pixels.
struct StrokePen {
  double width = 1;  // > 0; a hairline is 1
  CapsStyle caps = CapsStyle::Round;
  RenderQuality quality = RenderQuality::High;
};

// The coverage of a stroked polyline: the union of its segments' pens with round joins, so
// pixels where segments overlap are covered once. Keeps its buffers between strokes.
class StrokeCoverage {
 public:
  // points: the polyline in target pixels (curves already flattened); closed joins the last
  // point back to the first. Only pixels inside `clip` reach the sink.
  void cover(std::span<const Point> points, bool closed, const StrokePen& pen, const Rect& clip,
             CoverageSink& sink);

 private:
  // A polygon of the stroke, its edges walked with `sign`: a convex piece (rectangle, fan,
  // cap, overlap taken away) or a run's whole outline.
  struct Piece {
    uint32_t first = 0;
    uint32_t count = 0;
    float sign = 1;
    double top = 0;
    double bottom = 0;
  };
  struct Segment {
    Point a;
    Point b;
    uint32_t run = 0;
    uint32_t index = 0;
    double turned = 0;  // the run's turning, in radians, from its first segment to this one
  };
  // A piece's span across a slab of a row: its ends at the slab's middle, top and bottom.
  struct Span {
    double middleLeft, middleRight;
    double topLeft, bottomLeft, topRight, bottomRight;
  };
  // A stretch of the polyline inside the drawn area.
  struct Run {
    uint32_t first = 0;
    uint32_t count = 0;
    bool closed = false;
    bool capStart = false;
    bool capEnd = false;
    bool loops = false;  // open, with butt ends meeting where it starts
    double turning = 0;  // its joins' turns, in radians, all told
  };

  void clean(std::span<const Point> points, bool closed);
  bool closesSmoothly() const;
  bool convexOutline(double radius);
  bool erode(double side, double radius, bool& empty);
  void split(bool closed, bool caps, double margin, const Rect& clip);
  bool separate(double radius);
  void build(double radius, bool exact);
  void addPiece(std::span<const Point> polygon, float sign);
  void addFan(Point centre, Point from, Point to, bool increasing, float sign);
  // sector, where given: the pen's sector to start from (< 0: none), and then where the arc ended.
  // The points are taken by reference, none of them in out.
  bool arc(const Point& centre, const Point& from, const Point& to, bool increasing,
           std::vector<Point>& out, int* sector = nullptr) const;
  void corner(const Point& b, const Point& u, const Point& w, double side, double radius,
              std::vector<Point>& out, int* sector = nullptr) const;
  void outline(const Run& run, double radius);
  void addRaw(std::span<const Point> polygon, float factor);
  void addRect(Point a, Point b, double radius);
  void clipToRect(Point a, Point b, double radius);
  bool overlap(Point a0, Point a1, Point b0, Point b1, double radius);
  bool adjacent(const Segment& s, const Segment& t) const;
  bool ends(const Segment& s, const Segment& t) const;
  void fillExact(int x0, int y0, int x1, int y1, CoverageSink& sink);
  void fillCentres(int x0, int y0, int x1, int y1, CoverageSink& sink);
  void fillSlabs(int x0, int y0, int x1, int y1, CoverageSink& sink);
  void prepareRows(int width);
  bool activate(int y);
  void slab(double ya, double yb, int y, int x0);
  int nextRow(int y) const;
  void line(double xa, double ya, double xb, double yb, float dir, int rows);
  void walk(double xa, double ya, double xb, double yb, double slope, float dir, int rows);
  static void cell(float* a, int* lo, int* hi, double xa, double xb, float d, double s);
  void emit(int y, int row, int x0, int width, CoverageSink& sink);

  std::vector<Point> _points;  // the polyline, cleaned
  std::vector<Point> _runPoints;
  std::vector<Run> _runs;
  std::vector<Point> _vertices;
  std::vector<Piece> _pieces;
  std::vector<Point> _scratch;
  std::vector<Point> _scratch2;
  std::vector<Point> _loop;
  std::vector<Point> _directions;  // per segment of a convex outline: its unit direction
  std::vector<uint32_t> _links;    // the erosion's remaining lines, before and after each
  std::vector<uint8_t> _removed;
  std::vector<uint32_t> _order;
  std::vector<uint32_t> _active;
  std::vector<Segment> _segments;
  std::vector<double> _turns;  // per segment: the turn at the join where it starts
  std::vector<double> _inner;  // per segment, left and right: its ends' inner offsets' reach
  std::vector<std::pair<double, double>> _runsAcross;
  std::vector<Span> _spans;
  std::vector<double> _breaks;
  size_t _next = 0;
  std::vector<float> _deltas;  // per band row: the coverage's differences along the row
  std::vector<float> _coverage;
  std::vector<int> _rowMin;
  std::vector<int> _rowMax;
  int _stride = 0;
  std::span<const Point> _pen;  // the polygon that stands for the round pen, about its centre
  double _penRadius = 0;
  std::unordered_map<double, std::vector<Point>> _pens;  // by radius
  size_t _penVerticesKept = 0;
};

}  // namespace vexelon
