/*
 * Static helpers for screen units, scaling, cached artwork and full screen, most of them thin
 * calls into the display, raster and tween classes. The screen resolution and the full-screen
 * request are shared by the whole process: the setters replace them and later calls use the new
 * value, with no locking around either.
 */
#include "ui/Razarava.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/display/DisplayObject.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"

namespace vexelon {
namespace {

constexpr double MM_PER_INCH = 25.4;

double& dpiSetting() {
  static double dpi = Razarava::DEFAULT_SCREEN_DPI;
  return dpi;
}

Razarava::FullScreenRequest& fullScreenRequest() {
  static Razarava::FullScreenRequest request;
  return request;
}

// Clamps before the cast, because converting a double beyond the range of uint32_t is undefined.
// Infinity gives the largest value.
uint32_t roundedPixels(double pixels) {
  if (!(pixels > 0)) return 0;  // negative or NaN
  const double rounded = std::floor(pixels + 0.5);
  constexpr double most = std::numeric_limits<uint32_t>::max();
  return rounded >= most ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(rounded);
}

}  // namespace

Status Razarava::recycleBitmapData(BitmapData& dst, int w, int h, bool transparent) {
  return dst.recycle(w, h, transparent);
}

Status Razarava::recycleBitmapDataAndFill(BitmapData& dst, int w, int h, bool transparent,
                                          uint32_t fillColor) {
  return dst.recycleAndFill(w, h, transparent, fillColor);
}

void Razarava::forceCompleteTween(TweenEngine& engine, TweenTarget& target) {
  engine.finishTweensOf(target);
}

void Razarava::removeIOSStatusBar(Stage& stage) {
  // Copied first: the request may replace itself.
  if (FullScreenRequest request = fullScreenRequest()) request(stage);
}

void Razarava::setFullScreenRequest(FullScreenRequest request) {
  fullScreenRequest() = std::move(request);
}

void Razarava::fitIntoRect(DisplayObject& target, double targetWidth, double targetHeight,
                           bool fillRect, std::string_view /*align*/) {
  // Dividing by the present scale gives the natural size, so repeated calls do not build on each
  // other. A scale of 0 gives an infinity or NaN here, which the check below turns away.
  const double nw = target.width() / target.scaleX();
  const double nh = target.height() / target.scaleY();
  const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  if (!positive(nw) || !positive(nh) || !positive(targetWidth) || !positive(targetHeight)) return;
  const double sx = targetWidth / nw;
  const double sy = targetHeight / nh;
  // A target at least as wide as the rectangle fits by its width and covers by its height.
  const bool atLeastAsWide = nw / nh >= targetWidth / targetHeight;
  // Example: a 200 × 100 target and a 100 × 100 rectangle give sx 0.5 and sy 1, so it fits at 0.5
  // and covers at 1.
  const double scale = atLeastAsWide ? (fillRect ? sy : sx) : (fillRect ? sx : sy);
  target.setScale(scale);
}

// Example: 10 mm at 96 dots per inch is 37.8, so 38 pixels.
uint32_t Razarava::mmToPixels(double mm) {
  return roundedPixels(screenDPI() * mm / MM_PER_INCH);
}

uint32_t Razarava::inchesToPixels(double inches) {
  return roundedPixels(screenDPI() * inches);
}

double Razarava::screenDPI() {
  return dpiSetting();
}

void Razarava::setScreenDPI(double dpi) {
  dpiSetting() = std::isfinite(dpi) && dpi > 0 ? dpi : DEFAULT_SCREEN_DPI;
}

void Razarava::uploadToGPU(DisplayObject* input) {
  if (input != nullptr) input->setCacheAsBitmap(true);
}

void Razarava::releaseFromGPU(DisplayObject* input) {
  if (input != nullptr) input->setCacheAsBitmap(false);
}

}  // namespace vexelon
