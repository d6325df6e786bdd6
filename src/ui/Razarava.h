#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "ui/Align.h"

namespace vexelon {

class DisplayObject;
class Stage;
class TweenEngine;
class TweenTarget;

// The shell's display helpers: reusing pictures between frames, fitting artwork to the screen,
// caching artwork as a picture, screen units, and the full-screen request.
class Razarava {
 public:
  // What the window does to (re)enter full screen; the desktop sets one only when the user
  // asked for full screen.
  using FullScreenRequest = std::function<void(Stage&)>;

  static Status recycleBitmapData(BitmapData& dst, int w, int h, bool transparent);
  static Status recycleBitmapDataAndFill(BitmapData& dst, int w, int h, bool transparent,
                                         uint32_t fillColor);

  // Every tween of target jumps to its end values; no completion callback runs.
  static void forceCompleteTween(TweenEngine& engine, TweenTarget& target);

  // Asks for the full-screen display state through the window's request; nothing without one.
  static void removeIOSStatusBar(Stage& stage);
  // An empty function removes the request.
  static void setFullScreenRequest(FullScreenRequest request);

  // Scales target uniformly so that its natural size (its size at scale 1) fits inside
  // targetWidth × targetHeight, or with fillRect covers it. The position is left to the caller,
  // whatever align says. A target without a size, or a rectangle without area, is left as it is.
  static void fitIntoRect(DisplayObject& target, double targetWidth, double targetHeight,
                          bool fillRect = true, std::string_view align = Align::MIDDLE);

  // Screen pixels, rounded half up; negative lengths give 0.
  static uint32_t mmToPixels(double mm);
  static uint32_t inchesToPixels(double inches);
  // Dots per inch of the screen; 96 until the window tells, and again after a value that is not
  // a positive number.
  static constexpr double DEFAULT_SCREEN_DPI = 96;
  static double screenDPI();
  static void setScreenDPI(double dpi);

  // Draws input, with everything inside it, from one cached picture (or stops doing so, which
  // frees the picture). Nothing happens for a null input.
  static void uploadToGPU(DisplayObject* input);
  static void releaseFromGPU(DisplayObject* input);
};

}  // namespace vexelon
