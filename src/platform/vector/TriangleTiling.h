#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/Geometry.h"
#include "platform/vector/ScanConverter.h"

namespace vexelon {

// The edges of a run of opaque triangles that tile (lie side by side, none over another), for
// painting the run by the sums of its colours: each edge, from its top to its bottom, carries
// the signed colour (red, green, blue, 1) of the triangles on either side, so that an edge two
// of them share is walked once with the difference of their colours. The weights pack two
// channels in each lane, red + green·2^32 and blue + 1·2^32: over a tiling each channel's sum
// stays far inside 32 bits, so the lanes' sums give the four back exactly (see `unpack`). The test
// is strict and cheap, and refuses rather than guesses: every triangle turned the same way, no edge
// used twice the same way, and the edges left unshared closing one convex outline. Such a set of
// triangles covers each point inside the outline exactly once. Keeps its buffers.
class TriangleTiling {
 public:
  struct Triangle {
    std::array<Point, 3> corners;  // in picture pixels
    uint32_t color = 0;            // 0xRRGGBB
  };
  struct Edge {
    Point a, b;  // a above b, or left of it on one row
    ScanConverter::Weights w;
  };

  // The two channels of a lane's sum, low and high, each within the int32 range.
  static void unpack(uint64_t lane, int32_t& low, int32_t& high) {
    low = static_cast<int32_t>(static_cast<uint32_t>(lane));
    high = static_cast<int32_t>(static_cast<int64_t>(lane - static_cast<uint64_t>(int64_t{low})) >>
                                32);
  }

  // Appends the run's edges to `edges`, each triangle's own after the previous one's (counts[i]
  // of them, a shared edge with the first triangle that has it); false, leaving `edges` as it
  // was, when the triangles do not tile.
  bool build(std::span<const Triangle> run, std::vector<Edge>& edges,
             std::vector<uint32_t>& counts);

 private:
  struct Side {
    Point from, to;  // as its first triangle goes round
    bool shared = false;
  };

  bool outlineIsConvex();

  std::vector<Side> _sides;
  std::vector<uint32_t> _edgeTable;   // index + 1 into _sides, by the edge's ends
  std::vector<uint32_t> _open;        // the sides no other triangle shares
  std::vector<uint32_t> _startTable;  // index + 1 into _open, by its start
};

}  // namespace vexelon
