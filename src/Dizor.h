/*
 * Declares the engine that holds the sites and turns them into triangles. Buffers come first:
 * eat() sizes them to the screen, the site methods and generators work on the store, and
 * triangulize() leaves its result in the list that getTriangles() hands out. Sites, edges and
 * half-edges are passed around as raw pointers, with a record pool kept beside each list. The
 * triangle list is static, so engines share it and it outlives any one of them.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Result.h"
#include "platform/raster/BitmapData.h"
#include "triangulation/Edge.h"
#include "triangulation/GraphicsCommand.h"
#include "triangulation/HEdge.h"
#include "triangulation/RecordPool.h"
#include "triangulation/Site.h"
#include "triangulation/Triangle.h"

namespace vexelon {

// The engine: the screen-size copy of the photo and its derived buffers, the store of sites
// with its occupancy map, and the sweep that turns the sites into coloured triangles.
class Dizor {
 public:
  // A bare pointer that owns nothing and is null at program start, so code reading it must run
  // after it has been set.
  static Dizor* instance;

  Dizor();
  ~Dizor();
  // Copying is barred because a memberwise copy would duplicate the Site, Edge and HEdge pointers
  // while they still led to the first engine's records.
  Dizor(const Dizor&) = delete;
  Dizor& operator=(const Dizor&) = delete;

  // --- site store ---
  // Fits the photo to a sw × sh screen and rebuilds every buffer; returns the photo-to-screen
  // scale. Fails, changing nothing, when a buffer cannot be made.
  Result<double> eat(const BitmapData& food, int sw, int sh);
  void clearSites();
  void addBounds();
  int drawSite(int px, int py);
  void toggleSite(int px, int py);
  void gumSites(int ox, int oy, int radius);
  const std::vector<Site*>& getSitesInRadius(int ox, int oy, int radius);
  uint32_t numSites() const { return static_cast<uint32_t>(_sites.size()); }
  // The shell calls this on switching back to the pen, and addUIRedDots() on switching to the gum.
  // It invalidates the canvas itself after either call.
  void addUIWhiteDots();
  void addUIRedDots();

  uint32_t hasSiteFast(int px, int py) const;
  void addSite(int px, int py);
  int checkAvailabilityAddSite(int px, int py);
  void occupyProxySpot(int px, int py);
  static void drawSmallDot32(BitmapData& dst, int px, int py, uint32_t c);
  static void drawBigDot(BitmapData& dst, int px, int py, uint32_t c);
  void clearProxys();

  // --- sweep ---
  void triangulize();
  // A mutable reference to the one shared list, not a snapshot. A caller that must keep a result
  // past later changes by any engine has to copy it.
  static std::vector<Triangle*>& getTriangles() { return _triangles; }
  // Gives an int, not the bool that std::sort expects. Passed directly, -1 and 1 would both
  // convert to true and break the ordering, so a caller must compare the result with zero.
  static int sitesSortFunc(const Site* s1, const Site* s2);

  // --- generators ---
  void generatorCannyEdges();
  void generatorCannyEdgesSquared(int squarification);
  void generatorIsolines(int poster);
  void generatorFractalDiv();
  void generatorThresholdScan(double slice);
  void generatorCompositionCircles(int numCircles, int numSlices);
  void generatorCompositionRandom(uint32_t numPoints);
  void generatorCompositionLinesV(int divX, int divY, double turbulenceX, double turbulenceY);
  void generatorCompositionLinesH(int divX, int divY, double turbulenceX, double turbulenceY);
  void capSites(uint32_t limit);
  void capSitesSaveOriginal(double density);
  // A view of the live buffer: it follows later changes, and it must not be used after the engine
  // is gone.
  const std::vector<uint32_t>& edgeBuf() const { return _edgeBuf; }
  const std::vector<Site*>& originalSites() const { return _originalSites; }

  // Read access for the shell, the command line and the tests.
  int w() const { return _w; }
  int h() const { return _h; }
  // The const covers the list, not what it points to: a caller cannot add or drop entries here but
  // can still alter a Site through its pointer.
  const std::vector<Site*>& sites() const { return _sites; }
  const std::vector<uint32_t>& colorBuff() const { return _colorBuff; }
  const BitmapData& grayscale() const { return _grayscale; }
  const BitmapData& proxyMap() const { return _proxyMap; }
  const BitmapData& renderWhiteDots() const { return _renderWhiteDots; }
  const BitmapData& uiWhiteDots() const { return _uiWhiteDots; }
  const BitmapData& uiRedDots() const { return _uiRedDots; }
  uint32_t otsuThreshold() const { return _otsuThreshold; }
  int mustSaveSitesBeforeChangingDensity() const { return _mustSaveSitesBeforeChangingDensity; }
  const GraphicsData& gdata() const { return _gdata; }

  int boundsType = 1;
  // The shell passes this as the first argument of its preview render, right after triangulize(),
  // with originalScreenSizeBmd as the second.
  BitmapData bitmapData;
  BitmapData originalScreenSizeBmd;
  std::vector<Site*> sitesInRadius;

 private:
  void stamp(const BitmapData& spot, int px, int py);
  void removeSiteAt(size_t index);

  // generator internals
  void mapSites(const std::vector<uint32_t>& edgeBuf, uint32_t threshold, int w, int h);
  void mapSitesSquare(const std::vector<uint32_t>& edgeBuf, uint32_t threshold, int w, int h,
                      int squarification);
  int simplify(uint32_t limit);

  // sweep internals
  Edge* bisect(Site* s1, Site* s2);
  HEdge* takeHEdge();
  HEdge* useHEdge(Edge* edge, int lr);
  static int isLeftOf(const HEdge* he, const Site* p);
  void intersect(const Site* s, HEdge* h1, HEdge* h2);
  int heapBucket(int32_t iy) const;
  void heapInsert(HEdge* he);
  void heapRemove(HEdge* he);
  HEdge* heapMin();
  void emitTriangle(Site* a, Site* b, Site* c);

  int _w = 0;
  int _h = 0;
  std::vector<uint32_t> _colorBuff;
  BitmapData _grayscale;
  uint32_t _otsuThreshold = 0;

  // Clearing a vector of raw pointers frees no Site, so dropping an entry here does not by itself
  // end the record's life.
  std::vector<Site*> _sites;
  RecordPool<Site> _sitePool;

  BitmapData _proxyMap;
  BitmapData _proxySpotOn;
  BitmapData _proxySpotOff;
  BitmapData _renderWhiteDots;
  BitmapData _uiWhiteDots;
  BitmapData _uiRedDots;
  int _mustSaveSitesBeforeChangingDensity = 1;
  // Holds pointers rather than copied coordinates, so a Site that is in both this list and _sites
  // shows the same changes through either.
  std::vector<Site*> _originalSites;
  std::vector<uint32_t> _edgeBuf;

  // Shared by every engine: one list object for the application's lifetime.
  static std::vector<Triangle*> _triangles;
  static RecordPool<Triangle> _trianglePool;
  GraphicsData _gdata;
  std::vector<Edge*> _edges;
  RecordPool<Edge> _edgePool;
  // Held by value outside _edgePool, so its address differs from that of any pooled edge and a
  // pointer comparison can tell them apart.
  Edge _edgeDeleted;
  std::vector<HEdge*> _hedges;
  RecordPool<HEdge> _hedgePool;
  std::vector<HEdge*> _heapHash;
  // The zeros from here on match the empty _heapHash of a new engine. The table and its
  // bookkeeping have to change together.
  int _heapHashSize = 0;
  int _heapCnt = 0;
  int _heapMinBucket = 0;
  HEdge* _leftEnd = nullptr;
  HEdge* _rightEnd = nullptr;
  Site* _bottomSite = nullptr;
};

}  // namespace vexelon
