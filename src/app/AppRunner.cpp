#include "app/AppRunner.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "ass/AssetLibrary.h"
#include "platform/base/ExecutablePath.h"
#include "platform/base/File.h"
#include "platform/display/Stage.h"
#include "platform/display/SvgDocument.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "platform/sdl/Window.h"
#include "platform/services/DesktopServices.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"
#include "ui/Console.h"
#include "ui/Razarava.h"

namespace vexelon::app {

namespace {

int startFailure(const std::string& message) {
  std::cerr << "vexelon: " << message << '\n';
  return 1;
}

// The menu entry's icon: installed beside the program, else the source tree's for builds run in
// place.
std::string iconFile() {
  if (Result<std::string> program = executablePath()) {
    const std::filesystem::path installed =
        std::filesystem::path(*program).parent_path() / VEXELON_INSTALLED_ICON;
    std::error_code ec;
    if (std::filesystem::is_regular_file(installed, ec)) return installed.lexically_normal();
  }
  return VEXELON_SOURCE_ICON;
}

// Without its icon the window still works; the desktop shows its default one.
std::shared_ptr<const BitmapData> loadIcon() {
  constexpr int ICON_PIXELS = 128;
  const std::string path = iconFile();
  Result<std::vector<uint8_t>> svg = readFile(path);
  if (!svg) {
    Console::log("the window's icon: " + svg.error().message);
    return nullptr;
  }
  auto doc = SvgDocument::fromData(
      std::string_view(reinterpret_cast<const char*>(svg->data()), svg->size()), path);
  Result<BitmapData> icon = BitmapData::create(ICON_PIXELS, ICON_PIXELS, true, 0);
  if (!doc || !icon) return nullptr;
  if (Status painted = (*doc)->paintFitted(*icon); !painted) {
    Console::log("the window's icon: " + painted.error().message);
    return nullptr;
  }
  return std::make_shared<const BitmapData>(std::move(icon).value());
}

WindowConfig windowConfig(const cli::AppOptions& options) {
  WindowConfig config;
  config.wmClass = Vexelon::DEFAULT_APP_ID;
  config.icon = loadIcon();
  config.fullScreen = options.fullScreen;
  if (options.windowSize) {
    config.width = options.windowSize->width;
    config.height = options.windowSize->height;
  }
  config.exitAfterFrames = options.exitAfterFrames;
  config.screenshotPath = options.screenshot;
  return config;
}

TouchPhase touchPhase(PointerPhase phase) {
  switch (phase) {
    case PointerPhase::Down:
      return TouchPhase::Down;
    case PointerPhase::Move:
      return TouchPhase::Move;
    case PointerPhase::Up:
      break;
  }
  return TouchPhase::Up;
}

// Finger ids are unique per touch device; the recogniser takes one number.
int64_t fingerId(const TouchInput& t) {
  if (t.isMouse()) return TouchInput::MOUSE_DEVICE;
  return static_cast<int64_t>(static_cast<uint64_t>(t.device) * 1000003U) ^ t.id;
}

}  // namespace

int runApp(const cli::AppOptions& options) {
  Console::setEnabled(options.verbose || Console::requestedByEnvironment());
  AssetLibrary assets;
  if (Status art = Vexelon::checkArtwork(assets); !art) return startFailure(art.error().message);
  auto cookie = SettingsStore::open(Vexelon::COOKIE_NAME);
  if (!cookie) return startFailure("the settings store: " + cookie.error().message);

  const WindowConfig config = windowConfig(options);
  Stage stage(config.width, config.height);
  auto opened = Window::open(stage, config);
  if (!opened) return startFailure(opened.error().message);
  Window& window = **opened;

  TweenEngine tweens;
  DesktopServices services;
  Razarava::setFullScreenRequest([&window](Stage&) { window.requestFullScreen(); });
  auto shell = std::make_shared<Vexelon>(tweens, assets, services, std::move(cookie).value());
  stage.addChild(shell);

  // A photo named on the command line or dropped on the window comes in as a gallery pick.
  if (options.photo) shell->openPhotoFile(*options.photo);
  window.onDrop = [&shell](const std::string& path) { shell->openPhotoFile(path); };

  // Every finger (the mouse's left button among them), the wheel and the panning drags go to
  // the shell's recogniser. The window hands the primary touch's press and release to the stage
  // before onTouch, which is the order the shell needs: a lift's release first, the
  // recogniser's report of it after.
  TransformGestureRecognizer& gesture = shell->transformGesture();
  window.onTouch = [&](const TouchInput& t) {
    gesture.touch(fingerId(t), t.x, t.y, touchPhase(t.phase));
  };
  window.onWheel = [&](const WheelInput& w) {
    if (!shell->onWheel(w.x, w.y, w.dy)) gesture.wheel(w.x, w.y, w.dy);
  };
  window.onDrag = [&](const DragInput& d) { gesture.pan(d.x, d.y, touchPhase(d.phase)); };
  window.onKey = [&](const KeyInput& k) {
    if (k.repeat) return;
    if (!k.down) {
      shell->onKeyUp(k.name);
      return;
    }
    shell->onKey(k.name, {.ctrl = k.ctrl, .shift = k.shift});
  };

  // The tweens move first, so the frame loop sees the frame they made.
  window.onFrame = [&](double seconds) {
    services.photoGallery().poll();
    services.cameraCapture().poll();
    services.mailComposer().poll();
    tweens.advance(seconds);
    stage.tick();
  };

  const Status ran = window.run();
  const FrameStats& frames = window.stats();
  Console::log("frames: " + std::to_string(frames.frames) +
               ", presented: " + std::to_string(frames.presentedFrames) + ", the last at frame " +
               std::to_string(frames.lastPresentedFrame) + ", renderer " + window.rendererName());
  Razarava::setFullScreenRequest({});
  tweens.killAll();
  stage.removeChild(*shell);
  if (!ran) return startFailure(ran.error().message);
  return 0;
}

}  // namespace vexelon::app
