#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ArtworkState.h"
#include "engine/RenderCodes.h"
#include "engine/StrokeTrial.h"
#include "generators/CannyEdgeFastGenerator.h"
#include "generators/Generator.h"
#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/GraphicsCommand.h"
#include "platform/vector/PreparedLayer.h"
#include "platform/vector/Rasterizer.h"
#include "triangulation/Edge.h"
#include "triangulation/HEdge.h"
#include "triangulation/RecordPool.h"
#include "triangulation/Site.h"
#include "triangulation/Triangle.h"

namespace vexelon {

// The engine: the screen-size copy of the photo and its derived buffers, the store of sites
// with its occupancy map, and the sweep that turns the sites into coloured triangles.
class ArtworkDelta;

class Dizor {
 public:
  Dizor();
  ~Dizor();
  Dizor(const Dizor&) = delete;
  Dizor& operator=(const Dizor&) = delete;

  // --- site store ---
  // Fits the photo to a sw × sh screen and rebuilds every buffer; returns the photo-to-screen
  // scale. Fails, changing nothing, when a buffer cannot be made.
  Result<double> eat(const BitmapData& food, int sw, int sh);
  // The photo-to-screen scale eat uses for a w × h photo on a sw × sh screen (all at least 1).
  static double fitScale(int w, int h, int sw, int sh);
  // The screen-size picture eat makes of a w × h photo on a sw × sh screen.
  static std::pair<int64_t, int64_t> fittedSize(int w, int h, int sw, int sh);
  void clearSites();
  void addBounds();
  int drawSite(int px, int py);
  void toggleSite(int px, int py);
  // Both take the squared distance in pixels² that a site must be closer than.
  void gumSites(int ox, int oy, int radiusSquared);
  const std::vector<Site*>& getSitesInRadius(int ox, int oy, int radiusSquared);
  uint32_t numSites() const { return static_cast<uint32_t>(_sites.size()); }
  void addUIWhiteDots();
  void addUIRedDots();

  uint32_t hasSiteFast(int px, int py) const;
  void addSite(int px, int py);
  int checkAvailabilityAddSite(int px, int py);
  void occupyProxySpot(int px, int py);
  static void drawSmallDot32(BitmapData& dst, int px, int py, uint32_t c);
  static void drawBigDot(BitmapData& dst, int px, int py, uint32_t c);
  void clearProxys();

  // --- a stroke before its release ---
  // Starts following a stroke from the store as it is; fails only when memory runs out.
  Status beginTrial(StrokeTrial& trial) const;
  // The pen's next dot: a site when the release's drawSite would make one there.
  void trialPen(StrokeTrial& trial, int px, int py) const;
  // The gum's next dot: the sites within the squared distance are erased.
  void trialGum(StrokeTrial& trial, int ox, int oy, int radiusSquared) const;
  // Triangulates the store as the release would leave it, and leaves the store as it is: the
  // triangles are the stroke's until the next triangulation.
  void triangulizeTrial(const StrokeTrial& trial);

  // --- artwork state ---
  // What the editing made of the current photo: the sites in store order, the density control's
  // saved list, the border type, the occupancy map, the dot layers and the render settings.
  // Without the pixel layers when `layers` is false.
  ArtworkState captureArtwork(bool layers = true) const;
  // The pixel layers of an ArtworkState, by its Layer numbers.
  const BitmapData& artworkLayer(int layer) const;
  // Puts a captured state back exactly, so that the next triangulation and render give what
  // they gave for it. Fails, changing nothing, for a state that does not fit this picture. The
  // triangles are out of date until the next triangulation.
  Status restoreArtwork(const ArtworkState& state);
  // The same for a state that differs from the engine's only where `changed` says (the edit
  // history's undo and redo): only those pixels are copied.
  void restoreArtwork(const ArtworkState& state, const ArtworkDelta& changed);

  // --- sweep ---
  void triangulize();
  // The same run with every site event's search walking the beach line from its left end, the
  // way the hinted search is checked against.
  void triangulizeFromLeftEnd();
  // The triangle list of the engine that refilled or emptied its list last: in the
  // application, the one engine. Empty once that engine is gone.
  static const std::vector<Triangle*>& getTriangles();
  // This engine's triangle list, in emission order; valid until its next triangulation.
  const std::vector<Triangle*>& triangles() const { return _triangles; }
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
  const std::vector<uint32_t>& edgeBuf() const { return _edgeBuf; }
  const std::vector<Site*>& originalSites() const { return _originalSites; }

  // Read access for the shell, the command line and the tests.
  int w() const { return _w; }
  int h() const { return _h; }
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

  // --- render ---
  static constexpr Outline RENDER_LINE_STYLE_NONE = Outline::None;
  static constexpr Outline RENDER_LINE_STYLE_MONOCHROME = Outline::Monochrome;
  static constexpr Outline RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS =
      Outline::MonochromeAdaptiveThickness;
  static constexpr Outline RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS_INVERTED =
      Outline::MonochromeAdaptiveThicknessInverted;
  static constexpr Outline RENDER_LINE_STYLE_MULTICOLOR = Outline::Multicolor;
  static constexpr Outline RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS =
      Outline::MulticolorAdaptiveThickness;
  static constexpr Outline RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS_INVERTED =
      Outline::MulticolorAdaptiveThicknessInverted;
  static constexpr Outline RENDER_LINE_STYLE_MULTICOLOR_GRADIENT = Outline::MulticolorGradient;
  static constexpr Background RENDER_ORIGINAL_BLACK = Background::Black;
  static constexpr Background RENDER_ORIGINAL_DARK = Background::Dark;
  static constexpr Background RENDER_ORIGINAL_NORMAL = Background::Normal;
  static constexpr Background RENDER_ORIGINAL_LIGHT = Background::Light;
  static constexpr Background RENDER_ORIGINAL_WHITE = Background::White;
  static constexpr Fill RENDER_FILL_TRI_NONE = Fill::None;
  static constexpr Fill RENDER_FILL_TRI_NORMAL = Fill::Normal;
  static constexpr Fill RENDER_FILL_TRI_GRADIENT = Fill::Gradient;
  static constexpr Fill RENDER_FILL_CIRCULAR_SATURATION = Fill::CircularSaturation;
  static constexpr Fill RENDER_FILL_CIRCULAR_RANDOM_DISAPPEAR = Fill::CircularRandomDisappear;
  static constexpr Fill RENDER_FILL_LINEAR_RANDOM_DISAPPEAR = Fill::LinearRandomDisappear;
  static constexpr Fill RENDER_FILL_TOON = Fill::Toon;
  static constexpr Fill RENDER_FILL_SUPERPOP = Fill::SuperPop;

  // Paints the triangles in the current render settings over a background made from
  // `original` (the photo at dst's size). Coordinates are screen-size picture pixels, scaled
  // by `scale` into dst. With one or two sites, markers instead of triangles. Fails when the
  // triangle layer cannot be rasterised into dst; the background and the dots are drawn all the
  // same.
  Status render(BitmapData& dst, const BitmapData& original, RenderQuality quality, double scale);
  // Records the vector layer that a render at `scale` lays over its background into
  // triangleLayer() (beginRender), and returns how it is laid on; endRender clears it again.
  RasterOptions recordTriangleLayer(RenderQuality quality, double scale);
  const Graphics& triangleLayer() const { return _triShp; }

  // The same render in three steps, for a picture made band by band: beginRender resets the
  // triangles' render fields and records the triangle layer once (the random fills draw their
  // numbers here); renderBand paints the picture's rows [y0, y0 + band.height()) into band
  // (original is the photo at the whole picture's size) and may run on several threads at once,
  // each with its own band; endRender empties the layer. Every band gets exactly the rows of
  // the whole render.
  void beginRender(double scale);
  Status renderBand(BitmapData& band, int y0, const BitmapData& original, RenderQuality quality,
                    double scale) const;
  void endRender();
  // Whether the background replaces every pixel of the target (a known background code).
  bool paintsBackground() const;

  // The render settings, read at every render; on/off fields hold 0 or 1.
  Fill renderFillType = Fill::None;
  int renderIncircles = 0;
  int renderStyleRounded = 0;
  int renderStyleFlintStone = 0;  // ignored while renderStyleRounded is set
  double renderGraphicsOpacity = 1;
  int renderShowDots = 0;
  Outline renderLineStyle = Outline::None;
  uint32_t renderLineColor = 0x000000;
  double renderLineAlpha = 0.25;
  Background renderOriginal = Background::Black;
  double renderOriginalDarkening = 0.75;
  double renderOriginalLightOffset = 192;
  BlendMode renderGraphicsBlendMode = BlendMode::Normal;

  int boundsType = 1;
  BitmapData bitmapData;
  BitmapData originalScreenSizeBmd;
  std::vector<Site*> sitesInRadius;

 private:
  void stamp(const BitmapData& spot, int px, int py);
  void stampInto(BitmapData& map, const BitmapData& dotLayer, const BitmapData& spot, int px,
                 int py) const;
  BitmapData& artworkLayer(int layer) {
    return const_cast<BitmapData&>(static_cast<const Dizor*>(this)->artworkLayer(layer));
  }
  void restoreScalars(const ArtworkState& state);
  void removeSiteAt(size_t index);

  // generator internals
  void mapSites(const std::vector<uint32_t>& edgeBuf, uint32_t threshold, int w, int h);
  void mapSitesSquare(const std::vector<uint32_t>& edgeBuf, uint32_t threshold, int w, int h,
                      int squarification);
  int simplify(uint32_t limit);

  // render internals
  void renderBackground(BitmapData& band, int y0, const BitmapData& original) const;
  RasterOptions layerOptions(RenderQuality quality, double scale) const;
  Status renderTriangleLayer(BitmapData& band, int y0, RenderQuality quality, double scale) const;
  void renderFillPass();
  void renderOutlinePass(double t);
  void renderMarkers(BitmapData& band, int bandY, double scale) const;

  // sweep internals
  template <bool FROM_LEFT_END>
  void sweep();
  HEdge* beachHash(int bucket);
  HEdge* leftBound(const Site* p);
  Edge* bisect(Site* s1, Site* s2);
  HEdge* takeHEdge();
  HEdge* useHEdge(Edge* edge, int lr);
  static int isLeftOf(const HEdge* he, const Site* p);
  void intersect(const Site* s, HEdge* h1, HEdge* h2);
  int heapBucket(int32_t iy, int32_t ix) const;
  void heapInsert(HEdge* he);
  void heapRemove(HEdge* he);
  void heapEmptied(int bucket);
  HEdge* heapMin();
  void emitTriangle(Site* a, Site* b, Site* c);
  void colourTriangles();

  int _w = 0;
  int _h = 0;
  std::vector<uint32_t> _colorBuff;
  BitmapData _grayscale;
  uint32_t _otsuThreshold = 0;

  std::vector<Site*> _sites;
  RecordPool<Site> _sitePool;
  // The added sites of the last stroke triangulated before its release, which its triangles
  // point at until the next triangulation.
  std::vector<Site> _trialSites;

  BitmapData _proxyMap;
  BitmapData _proxySpotOn;
  BitmapData _proxySpotOff;
  BitmapData _renderWhiteDots;
  BitmapData _uiWhiteDots;
  BitmapData _uiRedDots;
  int _mustSaveSitesBeforeChangingDensity = 1;
  std::vector<Site*> _originalSites;
  std::vector<uint32_t> _edgeBuf;
  Generator _generator;
  CannyEdgeFastGenerator _canny;

  std::vector<Triangle*> _triangles;
  RecordPool<Triangle> _trianglePool;
  // The engine getTriangles answers for.
  static const Dizor* _latest;
  GraphicsData _gdata;
  std::vector<Edge*> _edges;
  RecordPool<Edge> _edgePool;
  Edge _edgeDeleted;
  std::vector<HEdge*> _hedges;
  RecordPool<HEdge> _hedgePool;
  // The first entry of each bucket of the event queue, or none.
  std::vector<HEdge*> _heapHash;
  int _heapHashSize = 0;
  double _heapScale = 0;              // buckets per key
  std::vector<uint64_t> _heapFilled;  // one bit per bucket: not empty
  int _heapCnt = 0;
  int _heapMinBucket = 0;
  HEdge* _leftEnd = nullptr;
  HEdge* _rightEnd = nullptr;
  Site* _bottomSite = nullptr;
  // Half-edges of the beach line by x, where the searches of site events start; entries that
  // have left the beach line are dropped when met.
  std::vector<HEdge*> _beachHash;
  int _beachHashSize = 0;

  // The triangle layer, recorded once for every band of a render.
  Graphics _triShp;
  // _triShp resolved and placed once per render, shared by the bands drawn on every thread.
  PreparedLayer _triLayer;
};

}  // namespace vexelon
