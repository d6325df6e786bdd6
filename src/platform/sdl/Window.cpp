#include "platform/sdl/Window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/File.h"
#include "platform/base/Log.h"
#include "platform/display/DisplayLayer.h"
#include "platform/display/DisplayRenderer.h"
#include "platform/display/Stage.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/sdl/Compositor.h"
#include "platform/sdl/EventTranslator.h"
#include "platform/sdl/FrameClock.h"
#include "platform/sdl/RendererChoice.h"

namespace vexelon {
namespace {

constexpr const char* OPEN_ERROR = "cannot open a window: ";

Error openError(const std::string& why) {
  return makeError(OPEN_ERROR + why);
}

// Whether the comma-separated list names the driver. SDL falls back to its offscreen driver
// when no display answers, which would make an invisible window unless that was asked for.
bool namesDriver(std::string_view list, const char* driver) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (SDL_strcasecmp(std::string(list.substr(0, comma)).c_str(), driver) == 0) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

bool isHeadlessDriver(const char* driver) {
  return driver != nullptr &&
         (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

void setIcon(SDL_Window* window, const BitmapData& icon) {
  // SDL copies the pixels; the surface only lends them for the call.
  auto* pixels = const_cast<uint32_t*>(icon.pixels().data());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels, icon.width(), icon.height(), 32, icon.width() * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// What serves an OpenGL renderer, read from its context (current once the renderer is made);
// empty for other renderers.
std::string openGlRendererOf(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return {};
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return {};
  const GLubyte* name = getString(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

double millisecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

struct Window::Impl {
  Impl(Window& owner, Stage& s, WindowConfig c) : stage(s), config(std::move(c)), input(owner, s) {}
  ~Impl() {
    compositor.reset();
    stopVideo();
  }

  // Starts SDL's video on the driver the config asks for.
  bool startVideo();
  void stopVideo();
  // The window, hidden until its renderer is settled, and the renderer; see chooseRenderer.
  Status createRenderer();
  void syncSize();
  // Draws the stage into the renderer's back buffer; present() shows it.
  Status drawStage();
  void present();
  Result<BitmapData> readBack();

  Stage& stage;
  WindowConfig config;
  EventTranslator input;
  bool videoStarted = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<Compositor> compositor;
  std::vector<DisplayLayer> layers;
  bool running = true;
  bool wantFullScreen = false;
  FrameStats stats;
  // Why the screenshot asked for at exit could not be saved.
  Status exitStatus = Ok{};
};

bool Window::Impl::startVideo() {
  if (!config.videoDriver.empty()) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, config.videoDriver.c_str(), SDL_HINT_OVERRIDE);
  }
  videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // The driver asked for is this window's alone, not the next one's.
  if (!config.videoDriver.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  return videoStarted;
}

void Window::Impl::stopVideo() {
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoStarted = false;
}

Status Window::Impl::createRenderer() {
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (config.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  auto makeWindow = [&] {
    window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              config.width, config.height, flags);
    return window != nullptr;
  };
  if (!makeWindow()) return openError(SDL_GetError());
  const char* env = std::getenv("VEXELON_RENDERER");
  const std::string forced = config.softwareRenderer ? "software" : env != nullptr ? env : "";
  std::string passedOver;
  if (SDL_strcasecmp(forced.c_str(), "software") != 0) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer != nullptr) {
      SDL_RendererInfo info;
      const std::string name = SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "";
      const std::string gl = openGlRendererOf(renderer);
      const std::string what = name + (gl.empty() ? "" : " on " + gl);
      if (chooseRenderer(forced, name, gl) == RendererKind::Accelerated) {
        Log::line("renderer: " + what);
        return Ok{};
      }
      passedOver = ", in place of " + what;
      // The same window takes the software renderer. Starting the video afresh would also let
      // the software OpenGL's idle threads and memory go, but X11's second start can fall to
      // another driver, and the window would be lost.
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
    }
  }
  // On X11 the software renderer presents straight to the window; by default SDL would carry
  // each frame through a texture of whatever OpenGL there is.
  const char* video = SDL_GetCurrentVideoDriver();
  if (video != nullptr && SDL_strcasecmp(video, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) return openError(std::string("no renderer: ") + SDL_GetError());
  Log::line("renderer: software" + passedOver);
  return Ok{};
}

void Window::Impl::syncSize() {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer, &dw, &dh) != 0) return;
  // A minimised window can report nothing; the stage keeps its size until it is back.
  if (dw <= 0 || dh <= 0) return;
  input.setMapping({ww, wh, dw, dh});
  stage.resize(dw, dh);
}

Status Window::Impl::drawStage() {
  const auto t0 = std::chrono::steady_clock::now();
  stage.redrawing();
  const uint32_t rgb = stage.color();
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
  SDL_RenderClear(renderer);
  Status status = DisplayRenderer::collectLayers(stage, Matrix{}, layers);
  if (Status st = compositor->draw(layers); !st && status) status = st;
  // Renderers queue their commands; the frame's cost includes carrying them out.
  SDL_RenderFlush(renderer);
  const double ms = millisecondsSince(t0);
  stats.lastCompositeMs = ms;
  stats.textureUploads = compositor->uploads();
  stats.textures = compositor->textureCount();
  if (!status) {
    ++stats.failedFrames;
    stats.lastError = status.error().message;
    // A picture left out is tried again next frame.
    stage.requestRedraw();
  }
  return status;
}

void Window::Impl::present() {
  SDL_RenderPresent(renderer);
  ++stats.presentedFrames;
  stats.lastPresentedFrame = stats.frames;
  stats.totalCompositeMs += stats.lastCompositeMs;
  stats.maxCompositeMs = std::max(stats.maxCompositeMs, stats.lastCompositeMs);
}

Result<BitmapData> Window::Impl::readBack() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
    return makeError(std::string("cannot read the screen: ") + SDL_GetError());
  }
  Result<BitmapData> shot = BitmapData::create(w, h, false, 0xFF000000);
  if (!shot) return shot.error();
  std::span<uint32_t> px = shot->pixels();
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) {
    return makeError(std::string("cannot read the screen: ") + SDL_GetError());
  }
  for (uint32_t& p : px) p |= 0xFF000000;
  return shot;
}

Window::Window(PassKey /*unused*/) {}

Window::~Window() = default;

Result<std::unique_ptr<Window>> Window::open(Stage& stage, const WindowConfig& config) {
  if (config.width < 1 || config.height < 1) {
    return openError("the size " + std::to_string(config.width) + " × " +
                     std::to_string(config.height) + " is not a window size");
  }
  if (config.exitAfterFrames < 0) return openError("a negative frame count to quit after");

  // A touch screen's fingers arrive as such; the mouse must not pose as a finger too.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  // The click that brings the window forward is a press like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SDL 2 reads the class from the environment when the video subsystem starts.
  if (!config.wmClass.empty()) {
    ::setenv("SDL_VIDEO_X11_WMCLASS", config.wmClass.c_str(), 1);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", config.wmClass.c_str(), 1);
  }
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const std::string askedDrivers = !config.videoDriver.empty() ? config.videoDriver
                                   : asked != nullptr          ? asked
                                                               : "";

  auto w = std::make_unique<Window>(PassKey{});
  w->_impl = std::make_unique<Impl>(*w, stage, config);
  Impl& im = *w->_impl;
  if (!im.startVideo()) return openError(SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  if (isHeadlessDriver(driver) && !namesDriver(askedDrivers, driver)) {
    return openError("no display found (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  // Nothing is seen without a display: presenting the software renderer's frames through a
  // graphics driver would only cost time.
  if (isHeadlessDriver(driver)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (Status made = im.createRenderer(); !made) return made.error();
  im.wantFullScreen = config.fullScreen;
  if (config.icon && !config.icon->empty()) setIcon(im.window, *config.icon);
  if (!config.hidden) SDL_ShowWindow(im.window);
  im.compositor = std::make_unique<Compositor>(im.renderer);

  SDL_DisableScreenSaver();
  im.syncSize();
  return w;
}

Status Window::run() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point origin = Clock::now();
  auto sinceOrigin = [origin] { return Clock::now() - origin; };
  FrameClock clock(_impl->stage.frameRate(), FrameClock::Nanoseconds(0));
  double seconds = clock.periodSeconds();
  while (_impl->running) {
    (void)step(seconds);
    if (!_impl->running) break;
    clock.setRate(_impl->stage.frameRate());
    const FrameClock::Next next = clock.next(sinceOrigin());
    _impl->stats.skippedFrames += static_cast<uint64_t>(next.periods - 1);
    seconds = static_cast<double>(next.periods) * clock.periodSeconds();
    std::this_thread::sleep_until(origin + next.due);
  }
  return _impl->exitStatus;
}

Status Window::step(double seconds) {
  Impl& im = *_impl;
  processEvents();
  if (!im.running) return Ok{};
  im.syncSize();
  if (onFrame) onFrame(seconds);
  if (!im.running) return Ok{};
  // Nothing is seen of a minimised window; the clock and the stage go on all the same.
  if ((SDL_GetWindowFlags(im.window) & SDL_WINDOW_MINIMIZED) != 0) return Ok{};
  ++im.stats.frames;
  const bool last = im.config.exitAfterFrames > 0 &&
                    im.stats.frames >= static_cast<uint64_t>(im.config.exitAfterFrames);
  const bool shot = last && !im.config.screenshotPath.empty();
  if (last) im.running = false;
  // The screen already shows the stage as it is: an idle frame costs no drawing.
  const bool redraw = im.stage.needsRedraw();
  if (!redraw && !shot) return Ok{};
  Status status = im.drawStage();
  if (shot) {
    // Read before presenting: afterwards the back buffer's content is undefined.
    Result<BitmapData> picture = im.readBack();
    Status saved = picture ? Status(Ok{}) : Status(picture.error());
    if (picture) {
      Result<std::vector<uint8_t>> png = encodePng(*picture);
      saved = png ? writeFileAtomically(im.config.screenshotPath, *png) : Status(png.error());
    }
    if (!saved) {
      im.exitStatus = saved;
      status = saved;
    }
  }
  if (redraw) im.present();
  return status;
}

void Window::processEvents() {
  Impl& im = *_impl;
  im.input.nextFrame();
  SDL_Event e;
  while (im.running && SDL_PollEvent(&e) != 0) {
    if (im.input.handle(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        im.running = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          im.running = false;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          im.syncSize();
          im.stage.requestRedraw();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   e.window.event == SDL_WINDOWEVENT_SHOWN ||
                   e.window.event == SDL_WINDOWEVENT_RESTORED) {
          // The desktop lost what the window showed.
          im.stage.requestRedraw();
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
      case SDL_RENDER_TARGETS_RESET:
        // The renderer's textures are gone; they are made again from the pictures.
        im.compositor->releaseAll();
        im.stage.requestRedraw();
        break;
      default:
        break;
    }
  }
}

void Window::quit() {
  _impl->running = false;
}

bool Window::running() const {
  return _impl->running;
}

Result<BitmapData> Window::screenshot() {
  Impl& im = *_impl;
  im.syncSize();
  if (Status st = im.drawStage(); !st) return st.error();
  Result<BitmapData> shot = im.readBack();
  im.present();
  return shot;
}

Status Window::saveScreenshot(const std::string& path) {
  Result<BitmapData> shot = screenshot();
  if (!shot) return shot.error();
  Result<std::vector<uint8_t>> png = encodePng(*shot);
  if (!png) return png.error();
  return writeFileAtomically(path, *png);
}

void Window::requestFullScreen() {
  if (_impl->wantFullScreen && !showingFullScreen()) {
    SDL_SetWindowFullscreen(_impl->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
}

void Window::setFullScreen(bool on) {
  _impl->wantFullScreen = on;
  SDL_SetWindowFullscreen(_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  _impl->syncSize();
}

bool Window::fullScreen() const {
  return _impl->wantFullScreen;
}

bool Window::showingFullScreen() const {
  return (SDL_GetWindowFlags(_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

int Window::drawableWidth() const {
  return _impl->stage.stageWidth();
}

int Window::drawableHeight() const {
  return _impl->stage.stageHeight();
}

uint32_t Window::platformId() const {
  return SDL_GetWindowID(_impl->window);
}

std::string Window::rendererName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(_impl->renderer, &info) != 0) return {};
  return info.name;
}

const FrameStats& Window::stats() const {
  return _impl->stats;
}

}  // namespace vexelon
