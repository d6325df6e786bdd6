// The compositor: a background from the photo, every triangle's fill, incircle and outline in
// one vector layer composited once, then the site dots.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Dizor.h"
#include "renderers/Renderer.h"

namespace vexelon {

namespace {

constexpr uint32_t OPAQUE_BLACK = 0xFF000000;
constexpr uint32_t OPAQUE_WHITE = 0xFFFFFFFF;
constexpr uint32_t MARKER_WHITE = 0xFFFFFF;
// The base line width of every outline family, in target pixels at scale 1.
constexpr double BASE_LINE_WIDTH = 0.5;
// Amplitude of the adaptive outline widths: a white edge gets (3 × 0.996)² × t.
constexpr double ADAPTIVE_AMPLITUDE = 3;
constexpr double CIRCULAR_EXTRA_SATURATION = 0.25;

// Truncated toward zero like the runtime's int conversion, saturating instead of undefined
// far outside the 32-bit range.
int32_t truncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

Status Dizor::render(BitmapData& dst, const BitmapData& original, RenderQuality quality,
                     double scale) {
  // Our pictures have no display updates to hold back while they are drawn, so the lock and
  // unlock around the render have nothing to do.
  beginRender(scale);
  Status drawn = renderBand(dst, 0, original, quality, scale);
  endRender();
  return drawn;
}

bool Dizor::paintsBackground() const {
  switch (renderOriginal) {
    case RENDER_ORIGINAL_BLACK:
    case RENDER_ORIGINAL_DARK:
    case RENDER_ORIGINAL_NORMAL:
    case RENDER_ORIGINAL_LIGHT:
    case RENDER_ORIGINAL_WHITE:
      return true;
    default:
      return false;
  }
}

void Dizor::beginRender(double scale) {
  Renderer::resetAllTriangleRenderEffects(_triangles);
  _triShp.clear();
  _triLayer.clear();
  // A scale that maps nothing to a picture is a caller's mistake: the background alone.
  if (!(scale > 0) || !std::isfinite(scale) || _sites.size() < 3) return;
  const double t = BASE_LINE_WIDTH * scale;
  if (renderLineStyle == RENDER_LINE_STYLE_MONOCHROME) {
    // Set before any fill, so that every path drawn without a stroke of its own (the fill
    // pass's triangles, the incircles, the outline pass) is outlined with it. Scale mode none:
    // the width is already in target pixels.
    _triShp.lineStyle(t, renderLineColor, renderLineAlpha, false, LineScaleMode::None,
                      CapsStyle::None);
  }
  renderFillPass();
  if (renderIncircles != 0) Renderer::drawTriangleIncircles(_triShp, _triangles, 1);
  _triShp.endFill();
  renderOutlinePass(t);
  _triLayer.make(_triShp, layerOptions(RenderQuality::High, scale).transform);
}

void Dizor::endRender() {
  _triShp.clear();
  _triLayer.clear();
}

Status Dizor::renderBand(BitmapData& band, int y0, const BitmapData& original,
                         RenderQuality quality, double scale) const {
  renderBackground(band, y0, original);
  if (!(scale > 0) || !std::isfinite(scale)) return Ok{};
  if (_sites.size() >= 3) return renderTriangleLayer(band, y0, quality, scale);
  if (!_sites.empty()) renderMarkers(band, y0, scale);
  return Ok{};
}

void Dizor::renderBackground(BitmapData& band, int y0, const BitmapData& original) const {
  // The colour transform rounds every channel to the nearest value (halves up) and caps it at
  // 0–255; the photo is opaque, so its pixels replace the target's.
  ColorTransform ct;
  switch (renderOriginal) {
    case RENDER_ORIGINAL_BLACK:
      band.fill(OPAQUE_BLACK);
      break;
    case RENDER_ORIGINAL_DARK:
      ct.redMultiplier = ct.greenMultiplier = ct.blueMultiplier = renderOriginalDarkening;
      band.drawWindow(original, Matrix{}, &ct, 0, y0);
      break;
    case RENDER_ORIGINAL_NORMAL:
      band.copyPixels(original, {0, y0, band.width(), band.height()}, 0, 0);
      break;
    case RENDER_ORIGINAL_LIGHT:
      ct.redMultiplier = ct.greenMultiplier = ct.blueMultiplier = 0.25;
      ct.redOffset = ct.greenOffset = ct.blueOffset = renderOriginalLightOffset;
      band.drawWindow(original, Matrix{}, &ct, 0, y0);
      break;
    case RENDER_ORIGINAL_WHITE:
      band.fill(OPAQUE_WHITE);
      break;
    default:
      break;
  }
}

RasterOptions Dizor::layerOptions(RenderQuality quality, double scale) const {
  RasterOptions options;
  if (scale != 1) options.transform.scale(scale, scale);
  options.alpha = renderGraphicsOpacity;
  options.blend = renderGraphicsBlendMode;
  options.quality = quality;
  return options;
}

RasterOptions Dizor::recordTriangleLayer(RenderQuality quality, double scale) {
  beginRender(scale);
  return layerOptions(quality, scale);
}

Status Dizor::renderTriangleLayer(BitmapData& band, int y0, RenderQuality quality,
                                  double scale) const {
  RasterOptions options = layerOptions(quality, scale);
  options.originY = y0;
  const Matrix& mtx = options.transform;
  // A layer that cannot be rasterised leaves the background as it is; the dots still go on top.
  // One of opacity 0 shows nothing, wherever the rasteriser could or could not draw it.
  Status drawn = renderGraphicsOpacity == 0 ? Status(Ok{}) : rasterize(_triLayer, band, options);

  if (renderShowDots != 0) {
    if (scale == 1) {
      band.copyPixels(_renderWhiteDots, _renderWhiteDots.rect(), 0, -y0, true);
    } else {
      // Nearest sampling, so each dot becomes a block of about scale × scale pixels; quality
      // has no say in an unsmoothed draw.
      band.drawWindow(_renderWhiteDots, mtx, nullptr, 0, y0);
    }
  }
  return drawn;
}

void Dizor::renderFillPass() {
  switch (renderFillType) {
    case RENDER_FILL_TRI_NORMAL:
      if (renderStyleRounded != 0 || renderStyleFlintStone != 0) {
        Renderer::drawRoundedTriangles(_triShp, _triangles,
                                       {.colorFills = true, .flintStone = renderStyleRounded == 0});
      } else {
        _triShp.drawGraphicsData(_gdata);
      }
      break;
    case RENDER_FILL_TRI_GRADIENT:
      Renderer::drawGradientFillTriangles(_triShp, _triangles);
      break;
    case RENDER_FILL_CIRCULAR_SATURATION:
      Renderer::drawCircularSaturationFillTriangles(_triShp, _triangles, 1,
                                                    CIRCULAR_EXTRA_SATURATION, _w, _h);
      break;
    case RENDER_FILL_CIRCULAR_RANDOM_DISAPPEAR:
      Renderer::drawCircularRandomDisappearFillTriangles(_triShp, _triangles, 1, _w, _h);
      break;
    case RENDER_FILL_LINEAR_RANDOM_DISAPPEAR:
      Renderer::drawLinearRandomDisappearFillTriangles(_triShp, _triangles, 1);
      break;
    case RENDER_FILL_TOON:
      Renderer::drawToonFillTriangles(_triShp, _triangles, 1);
      break;
    case RENDER_FILL_SUPERPOP:
      Renderer::drawSuperPopFillTriangles(_triShp, _triangles, 1, _w, _h);
      break;
    default:
      break;
  }
}

void Dizor::renderOutlinePass(double t) {
  const bool rounded = renderStyleRounded != 0;
  const bool flint = !rounded && renderStyleFlintStone != 0;
  switch (renderLineStyle) {
    case RENDER_LINE_STYLE_MONOCHROME:
      // With a fill, the fill pass already stroked every triangle with the monochrome line.
      if (renderFillType != RENDER_FILL_TRI_NONE) break;
      if (rounded || flint) {
        Renderer::drawRoundedTriangles(
            _triShp, _triangles,
            {.lineAlpha = renderLineAlpha, .lineThickness = t, .flintStone = flint});
      } else {
        Renderer::drawWithCurrentGraphicSettings(_triShp, _triangles);
      }
      break;
    case RENDER_LINE_STYLE_MULTICOLOR:
      if (rounded || flint) {
        Renderer::drawRoundedTriangles(_triShp, _triangles,
                                       {.lineAlpha = renderLineAlpha,
                                        .lineThickness = t,
                                        .colorFills = renderFillType != RENDER_FILL_TRI_NONE,
                                        .colorOutlines = true,
                                        .flintStone = flint});
      } else {
        Renderer::drawMultiColorOutlines(_triShp, _triangles, t, renderLineAlpha);
      }
      break;
    case RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS:
      Renderer::drawAdaptativeThicknessLines(
          _triShp, _triangles,
          {.amp = ADAPTIVE_AMPLITUDE, .scale = t, .alpha = renderLineAlpha, .color = std::nullopt});
      break;
    case RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS_INVERTED:
      Renderer::drawAdaptativeThicknessLines(_triShp, _triangles,
                                             {.amp = ADAPTIVE_AMPLITUDE,
                                              .scale = t,
                                              .alpha = renderLineAlpha,
                                              .inverted = true,
                                              .color = std::nullopt});
      break;
    case RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS:
      Renderer::drawAdaptativeThicknessLines(_triShp, _triangles,
                                             {.amp = ADAPTIVE_AMPLITUDE,
                                              .scale = t,
                                              .alpha = renderLineAlpha,
                                              .color = renderLineColor});
      break;
    case RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS_INVERTED:
      Renderer::drawAdaptativeThicknessLines(_triShp, _triangles,
                                             {.amp = ADAPTIVE_AMPLITUDE,
                                              .scale = t,
                                              .alpha = renderLineAlpha,
                                              .inverted = true,
                                              .color = renderLineColor});
      break;
    case RENDER_LINE_STYLE_MULTICOLOR_GRADIENT:
      Renderer::drawGradientOutlineTriangles(_triShp, _triangles, t, renderLineAlpha);
      break;
    default:
      break;
  }
}

void Dizor::renderMarkers(BitmapData& band, int bandY, double scale) const {
  // Markers go straight into the target at one pixel each, whatever the scale. In a band every
  // row moves up by the band's first row: whole pixels, so the line's steps stay the same.
  const auto row = [bandY](int64_t y) {
    return static_cast<int32_t>(std::clamp<int64_t>(y - bandY, INT32_MIN, INT32_MAX));
  };
  const Site* s0 = _sites[0];
  const int32_t x0 = truncToInt(s0->x * scale);
  const int32_t y0 = truncToInt(s0->y * scale);
  Renderer::drawX(band, x0, row(y0));
  if (_sites.size() < 2) return;
  const Site* s1 = _sites[1];
  const int32_t x1 = truncToInt(s1->x * scale);
  const int32_t y1 = truncToInt(s1->y * scale);
  Renderer::drawX(band, x1, row(y1));
  Renderer::zefla(band, x0, row(y0), x1, row(y1), s1->color);
  // Sums in 64 bits so that no coordinate can overflow them; the shift is arithmetic.
  const auto mx = static_cast<int32_t>((int64_t{x0} + x1) >> 1);
  const auto my = static_cast<int32_t>((int64_t{y0} + y1) >> 1);
  band.setPixel(mx, row(my), MARKER_WHITE);
  band.setPixel(static_cast<int32_t>((int64_t{mx} + x0) >> 1), row((int64_t{my} + y0) >> 1),
                MARKER_WHITE);
  band.setPixel(static_cast<int32_t>((int64_t{mx} + x1) >> 1), row((int64_t{my} + y1) >> 1),
                MARKER_WHITE);
}

}  // namespace vexelon
