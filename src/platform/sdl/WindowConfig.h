#pragma once

#include <memory>
#include <string>

#include "platform/raster/BitmapData.h"

namespace vexelon {

// How the window opens. The size is in the desktop's screen units; on a HiDPI screen the
// window has more pixels than that, and the stage gets all of them.
struct WindowConfig {
  std::string title = "Vexelon";
  // The desktop matches the window to its menu entry by this class (X11 WM_CLASS, Wayland
  // app id); empty: SDL's guess from the program's name.
  std::string wmClass;
  // The picture the desktop shows for the window in its task bar and switcher; none: the
  // desktop's default.
  std::shared_ptr<const BitmapData> icon;
  int width = 1280;
  int height = 800;
  // Full screen from the start, as `--fullscreen` asks; F11 switches either way later.
  bool fullScreen = false;
  bool hidden = false;
  // The software renderer even when the graphics card offers one: exact, repeatable pixels.
  bool softwareRenderer = false;
  // Empty: the desktop's own. "offscreen" draws without any display (tests, batch screenshots);
  // it is never chosen unless asked for, so that a missing display is an error, not an
  // invisible window.
  std::string videoDriver;
  // Above 0: the window quits by itself after this many frames, first saving the last frame
  // as a PNG to screenshotPath when that is set.
  int exitAfterFrames = 0;
  std::string screenshotPath;
};

}  // namespace vexelon
