#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/sdl/DragInput.h"
#include "platform/sdl/FrameStats.h"
#include "platform/sdl/KeyInput.h"
#include "platform/sdl/TouchInput.h"
#include "platform/sdl/WheelInput.h"
#include "platform/sdl/WindowConfig.h"

namespace vexelon {

class Stage;

// The app's window: shows a stage at the screen's full resolution at the stage's frame rate,
// and feeds it the pointer. The stage is as large as the window's drawable area in device
// pixels and follows it when the window is resized. Frames run at the stage's rate whatever
// happens, but a frame draws and presents only when the stage says something shown changed
// (or the desktop lost the window's content): an idle window costs next to nothing.
//
// Renderer: SDL's accelerated one when a graphics card serves it; SDL's software renderer when
// the only OpenGL is itself software (see chooseRenderer), when the config asks for it, or when
// VEXELON_RENDERER=software; VEXELON_RENDERER=accelerated keeps the accelerated one regardless.
//
// Input: the mouse's left button and the first finger on a touch screen are the primary touch
// (the stage's press, release and pointer position); the mouse events a touch screen also
// produces are ignored. A release that comes with its press in one frame's events (a touchpad's
// tap) reaches the stage at the next frame, so that one frame sees the pointer down. Every finger,
// the wheel, middle- and right-button drags and keys go to the callbacks, which are unset (ignored)
// by default. F11 switches full screen, the back key quits at once, closing the window quits.
//
// While a window is open the screen saver is held off.
class Window {
 public:
  // Fails with "cannot open a window: ..." when there is no display or no renderer.
  static Result<std::unique_ptr<Window>> open(Stage& stage, const WindowConfig& config = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Runs frames on a steady clock until the window quits. Returns the error of saving the
  // screenshot asked for by the config; a frame's own failures are counted in stats() instead,
  // and the frames go on.
  Status run();
  // One frame, at once: handles the waiting events, calls onFrame with the frame's length and,
  // when something shown changed, draws the stage and presents it. Returns the frame's first
  // failure.
  Status step(double seconds);
  // Handles the waiting events, and nothing else: one frame's worth, after what the frame
  // before held back.
  void processEvents();
  void quit();
  bool running() const;

  // The stage as it is now, drawn, read back from the renderer and presented: an opaque picture
  // of the drawable's size.
  Result<BitmapData> screenshot();
  Status saveScreenshot(const std::string& path);

  // The app asks for full screen again now and then; honoured only when the user asked for
  // full screen (by the config or F11) and the desktop took it away.
  void requestFullScreen();
  void setFullScreen(bool on);
  void toggleFullScreen() { setFullScreen(!fullScreen()); }
  // Whether the user asked for full screen, and whether the window has it now.
  bool fullScreen() const;
  bool showingFullScreen() const;

  int drawableWidth() const;
  int drawableHeight() const;
  // The platform's number for the window, which its events carry.
  uint32_t platformId() const;
  std::string rendererName() const;
  const FrameStats& stats() const;

  // Called once per frame, before drawing, with the frame's length in seconds (longer than a
  // frame period after skipped frames): advance the tweens and tick the stage here.
  std::function<void(double seconds)> onFrame;
  std::function<void(const TouchInput&)> onTouch;
  std::function<void(const WheelInput&)> onWheel;
  std::function<void(const DragInput&)> onDrag;
  // Every key but F11 and the back key.
  std::function<void(const KeyInput&)> onKey;
  // A file dropped on the window.
  std::function<void(const std::string& path)> onDrop;

 private:
  struct Impl;
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  // For open() alone: the key cannot be named outside the class.
  explicit Window(PassKey key);

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace vexelon
