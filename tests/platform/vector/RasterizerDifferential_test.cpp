// Random scenes of every kind the recording holds, drawn by the scan converter and by the cairo
// reference (each shape's coverage supersampled, composited exactly): they must look alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/vector/Graphics.h"
#include "platform/vector/Rasterizer.h"
#include "support/Agreement.h"
#include "support/CairoScenePainter.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

// Small enough to draw many scenes twice, in pixels.
constexpr int W = 160;
constexpr int H = 120;

// Makes a random drawing and random drawing options from one seeded generator, so a seed named in
// a failure gives the same scene again. Each value depends on the draws before it: adding,
// removing or moving a draw changes the scenes of the seeds.
class SceneMaker {
 public:
  explicit SceneMaker(uint32_t seed) : _rng(seed) {}

  Graphics make() {
    Graphics g;
    const int shapes = pick(4, 12);
    for (int i = 0; i < shapes; ++i) {
      if (chance(0.4)) strokeStyle(g);
      switch (pick(0, 4)) {
        case 0:
          polygon(g, false);
          break;
        case 1:
          polygon(g, true);
          break;
        case 2: {
          // cairo's stroker leaves a hole in a circle whose pen is wider than its radius (the
          // inner offset turns inside out), so those keep to what cairo draws right.
          const double pen = g.currentLineStyle().thickness;
          g.beginFill(colour(), alpha());
          // The widest pen from strokeStyle is 20, so the lower bound stays below 40, as the
          // distribution requires.
          g.drawCircle(x(), y(), uniform(std::isnan(pen) ? 0.3 : std::max(0.3, pen), 40));
          g.endFill();
          break;
        }
        case 3:
          gradientPolygon(g);
          break;
        default:
          openPath(g);
          break;
      }
      // Drops the stroke after each shape, so a shape has one only if it was drawn for it.
      g.noLineStyle();
    }
    return g;
  }

  RasterOptions options() {
    RasterOptions o;
    const double s = uniform(0.6, 1.6);
    // Three scenes in ten on average stretch the two axes differently, which makes a round pen
    // elliptical where strokes scale.
    o.transform.scale(s, s * (chance(0.3) ? uniform(0.7, 1.3) : 1));
    if (chance(0.3)) o.transform.rotate(uniform(-1, 1));
    o.transform.translate(uniform(-10, 10), uniform(-10, 10));
    o.alpha = chance(0.5) ? 1 : uniform(0.2, 1);
    // Takes the blend modes with the values 0 to 2; a mode beyond that is not tested unless the
    // range grows.
    o.blend = static_cast<BlendMode>(pick(0, 2));
    o.quality = chance(0.5) ? RenderQuality::High : RenderQuality::Medium;
    return o;
  }

  uint32_t colour() { return static_cast<uint32_t>(_rng() & 0xFFFFFF); }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
  double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(_rng); }
  bool chance(double p) { return uniform(0, 1) < p; }
  // Points fall up to 20 units outside the picture, so shapes also cross its edges and need
  // clipping.
  double x() { return uniform(-20, W + 20); }
  double y() { return uniform(-20, H + 20); }
  double alpha() { return chance(0.5) ? 1 : uniform(0, 1); }

  void strokeStyle(Graphics& g) {
    // About one stroke in five has width 0, a case that random widths from 0.1 up would miss.
    const double width = chance(0.2) ? 0 : uniform(0.1, 20);
    g.lineStyle(width, colour(), alpha(), false,
                chance(0.3) ? LineScaleMode::None : LineScaleMode::Normal,
                chance(0.5) ? CapsStyle::Round : CapsStyle::None);
  }

  // Adds two to seven segments and does not return to the first point, so a stroke along it stays
  // open unless the caller's fill closes it.
  void path(Graphics& g, bool curves) {
    g.moveTo(x(), y());
    const int n = pick(2, 7);
    for (int k = 0; k < n; ++k) {
      if (curves && chance(0.6)) {
        g.curveTo(x(), y(), x(), y());
      } else {
        g.lineTo(x(), y());
      }
    }
  }

  void polygon(Graphics& g, bool curves) {
    g.beginFill(colour(), alpha());
    path(g, curves);
    g.endFill();
  }

  void gradientPolygon(Graphics& g) {
    GradientFill f;
    f.color0 = colour();
    f.alpha0 = alpha();
    f.color1 = colour();
    f.alpha1 = alpha();
    f.start = {x(), y()};
    f.end = {x(), y()};
    g.beginGradientFill(f);
    path(g, chance(0.5));
    g.endFill();
  }

  void openPath(Graphics& g) {
    // Without a fill, a path with no stroke would draw nothing and test nothing.
    if (std::isnan(g.currentLineStyle().thickness)) strokeStyle(g);
    path(g, chance(0.5));
  }

  std::mt19937 _rng;
};

TEST(RasterizerDifferential, RandomScenesLookAsTheReferenceDrawsThem) {
  // Both begin at the best possible result, so any worse scene replaces them.
  double worstMean = 0, worstWithin = 1;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SceneMaker maker(seed);
    const Graphics g = maker.make();
    const RasterOptions o = maker.options();
    // Opaque targets in a flat colour, and now and then a transparent one.
    const bool transparent = seed % 5 == 0;
    // The colour is drawn after the scene and its options, so it does not alter them.
    const uint32_t under = transparent ? 0x00000000 : (0xFF000000 | maker.colour());
    // Both pictures start out the same, so a difference can come only from the two painters.
    BitmapData ours = testing::makePicture(W, H, transparent, under);
    BitmapData reference = testing::makePicture(W, H, transparent, under);
    const Status drawn = rasterize(g, ours, o);
    ASSERT_TRUE(drawn.ok()) << drawn.error().message;
    const Status painted = testing::coverageReference(g, reference, o);
    ASSERT_TRUE(painted.ok()) << painted.error().message;
    const testing::Agreement a = testing::agreement(ours, reference, true);
    // Two limits, because a small mean could hide a few badly wrong pixels, and a high share of
    // matching ones could hide how far off the rest are.
    EXPECT_LE(a.mean, 0.5);
    EXPECT_GE(a.within, 0.995);
    worstMean = std::max(worstMean, a.mean);
    worstWithin = std::min(worstWithin, a.within);
  }
  // Keeps the worst figures in the test report, where a drift towards the limits shows before a
  // scene fails.
  RecordProperty("worst_mean", std::to_string(worstMean));
  RecordProperty("worst_within", std::to_string(worstWithin));
}

}  // namespace
}  // namespace vexelon
