// Frames of the editor at 1280 × 800: the photo filling the stage and the controls over it,
// composited by SDL's software renderer on one core. In an idle frame nothing shown changed, so
// nothing is drawn or presented: the goal is 0.1 ms, 2 % of a core at 64 frames a second. In a
// frame where one control moves, everything is composited again but nothing is rasterised or
// uploaded: the goal is 4 ms. The first frame, which uploads every picture, is measured apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "platform/display/Bitmap.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/sdl/Window.h"

namespace vexelon {
namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr int CONTROLS = 15;
constexpr double FRAME = 1.0 / Stage::DEFAULT_FRAME_RATE;

WindowConfig offscreen() {
  WindowConfig c;
  c.width = WIDTH;
  c.height = HEIGHT;
  c.hidden = true;
  c.softwareRenderer = true;
  c.videoDriver = "offscreen";
  return c;
}

// A photo-like picture: smooth gradients with fine detail, so that no copy can cut corners.
std::shared_ptr<BitmapData> photo() {
  auto p = std::make_shared<BitmapData>(BitmapData::create(WIDTH, HEIGHT, false).value());
  std::span<uint32_t> px = p->pixels();
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 255 / WIDTH);
      const uint32_t g = static_cast<uint32_t>(y * 255 / HEIGHT);
      const uint32_t b = static_cast<uint32_t>((x ^ y) & 0xFF);
      px[static_cast<std::size_t>(y) * WIDTH + x] = 0xFF000000 | r << 16 | g << 8 | b;
    }
  }
  return p;
}

// A round translucent plate with a white pictogram, cached as one picture, like a button.
std::shared_ptr<DisplayObjectContainer> control(double x, double y) {
  auto c = std::make_shared<DisplayObjectContainer>();
  auto plate = std::make_shared<Shape>();
  Graphics& g = plate->graphics();
  g.beginFill(0x202020, 0.6);
  g.drawCircle(0, 0, 36);
  g.endFill();
  g.beginFill(0xFFFFFF, 1);
  g.moveTo(-12, -14);
  g.lineTo(16, 0);
  g.lineTo(-12, 14);
  g.endFill();
  c->addChild(plate);
  c->setCacheAsBitmap(true);
  c->setPosition(x, y);
  return c;
}

void buildEditor(Stage& stage) {
  stage.addChild(std::make_shared<Bitmap>(photo(), true));
  for (int i = 0; i < CONTROLS; ++i) {
    // Along the left, top and right edges, as the editor lays them out.
    const double x = i < 5 ? 50 : i < 10 ? 200 + (i - 5) * 200 : WIDTH - 50;
    const double y = i < 5 ? 100 + i * 140 : i < 10 ? 50 : 100 + (i - 10) * 140;
    stage.addChild(control(x, y));
  }
}

// Frames of the editor, each after `change` ran on the stage's topmost control.
template <typename Change>
void editorFrames(benchmark::State& state, Change change) {
  Stage stage(WIDTH, HEIGHT);
  buildEditor(stage);
  Result<std::unique_ptr<Window>> opened = Window::open(stage, offscreen());
  if (!opened) {
    state.SkipWithError(opened.error().message.c_str());
    return;
  }
  Window& window = **opened;
  DisplayObject& control = *stage.getChildAt(stage.numChildren() - 1);
  (void)window.step(FRAME);
  const FrameStats first = window.stats();
  double maxMs = 0;
  int n = 0;
  for (auto _ : state) {
    change(control, ++n);
    (void)window.step(FRAME);
    maxMs = std::max(maxMs, window.stats().lastCompositeMs);
  }
  const FrameStats& s = window.stats();
  const double frames = static_cast<double>(s.frames - first.frames);
  const double presented = static_cast<double>(s.presentedFrames - first.presentedFrames);
  state.counters["presented_per_frame"] = presented / frames;
  state.counters["composite_mean_ms"] =
      presented == 0 ? 0 : (s.totalCompositeMs - first.totalCompositeMs) / presented;
  state.counters["composite_max_ms"] = presented == 0 ? 0 : maxMs;
  state.counters["uploads_per_frame"] =
      static_cast<double>(s.textureUploads - first.textureUploads) / frames;
  state.counters["textures"] = static_cast<double>(s.textures);
  state.SetLabel(window.rendererName());
}

void BM_IdleEditorFrame(benchmark::State& state) {
  editorFrames(state, [](DisplayObject&, int) {});
}
BENCHMARK(BM_IdleEditorFrame)->Unit(benchmark::kMicrosecond);

void BM_MovingControlFrame(benchmark::State& state) {
  editorFrames(state, [](DisplayObject& control, int n) { control.setY(100 + (n & 15)); });
}
BENCHMARK(BM_MovingControlFrame)->Unit(benchmark::kMillisecond);

void BM_FirstEditorFrame(benchmark::State& state) {
  double composite = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Stage stage(WIDTH, HEIGHT);
    buildEditor(stage);
    Result<std::unique_ptr<Window>> opened = Window::open(stage, offscreen());
    if (!opened) {
      state.SkipWithError(opened.error().message.c_str());
      return;
    }
    state.ResumeTiming();
    (void)(*opened)->step(FRAME);
    state.PauseTiming();
    composite += (*opened)->stats().lastCompositeMs;
    opened->reset();
    state.ResumeTiming();
  }
  state.counters["composite_ms"] = composite / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstEditorFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon
