// Touch editing with a full picture: the commit that follows every stroke, and the per-frame
// trail step of a gum stroke (which scans every site for the red crosses).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "PhotoScene.h"
#include "ass/AssetLibrary.h"
#include "engine/Dizor.h"
#include "platform/display/Stage.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "platform/services/DesktopServices.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"

namespace vexelon::bench {
namespace {

constexpr int SCREEN_W = 1024;
constexpr int SCREEN_H = 768;
// Frames until the intro is over and the start screen waits for a photo.
constexpr int INTRO_FRAMES = 300;

// The whole shell on a 1024 × 768 stage, the benchmark photo taken in and covered with the
// capped shape-detection sites, made once.
struct Shell {
  Shell() {
    const std::string config =
        (std::filesystem::temp_directory_path() / ("vexelon-bench-" + std::to_string(::getpid())))
            .string();
    ::setenv("VEXELON_CONFIG_DIR", config.c_str(), 1);
    Result<SettingsStore> store = SettingsStore::open(Vexelon::COOKIE_NAME);
    if (!store) fail(store.error().message);
    app = std::make_shared<Vexelon>(tweens, assets, services, std::move(store).value());
    stage.addChild(app);
    frames(INTRO_FRAMES);
    BitmapData photo = scene().photo.clone();
    if (Status taken = app->takePhoto(std::move(photo)); !taken) fail(taken.error().message);
    frames(64);
    Dizor& d = app->dizor();
    Random::seed(1);
    d.clearSites();
    d.addBounds();
    d.generatorCannyEdges();
    d.capSites(SITES);
    app->triangulizeAndRender();
    frames(64);
    std::filesystem::remove_all(config);
  }
  ~Shell() { stage.removeChild(*app); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      tweens.advance(1.0 / Vexelon::FPS);
      stage.tick();
    }
  }

  TweenEngine tweens;
  AssetLibrary assets;
  // The benchmark presses nothing that reaches a service.
  DesktopServices services;
  Stage stage{SCREEN_W, SCREEN_H};
  std::shared_ptr<Vexelon> app;
};

Shell& shell() {
  static Shell s;
  return s;
}

void BM_StrokeCommit(benchmark::State& state) {
  Shell& s = shell();
  if (s.app->dizor().numSites() < SITES - 8) fail("too few sites for the benchmark");
  for (auto _ : state) s.app->triangulizeAndRender();
  state.counters["sites"] = s.app->dizor().numSites();
  state.counters["triangles"] = static_cast<double>(Dizor::getTriangles().size());
}
BENCHMARK(BM_StrokeCommit)->Unit(benchmark::kMillisecond);

// One frame of a gum stroke moving one pixel along a circle each frame. The stroke is started
// afresh every STROKE_FRAMES frames (about 3 s of drawing), outside the timing, so that its
// repeat scan stays at a realistic length.
void BM_GumTrailFrame(benchmark::State& state) {
  constexpr int STROKE_FRAMES = 192;
  constexpr double RADIUS = 200;
  Shell& s = shell();
  Vexelon& app = *s.app;
  TransformGestureRecognizer& gesture = app.transformGesture();
  app.onKey("P");
  s.frames(16);
  const double cx = SCREEN_W / 2.0, cy = SCREEN_H / 2.0;
  const auto at = [&](int i) {
    const double t = i / RADIUS;  // one pixel of arc a frame
    return Point{std::floor(cx + RADIUS * std::cos(t)), std::floor(cy + RADIUS * std::sin(t))};
  };
  int i = 0;
  const auto press = [&] {
    const Point p = at(i);
    s.stage.pointerDown(p.x, p.y);
    gesture.touch(1, p.x, p.y, TouchPhase::Down);
  };
  press();
  for (auto _ : state) {
    if (++i % STROKE_FRAMES == 0) {
      state.PauseTiming();
      app.clearMouseRecord();
      state.ResumeTiming();
    }
    const Point p = at(i);
    s.stage.pointerMove(p.x, p.y);
    gesture.touch(1, p.x, p.y, TouchPhase::Move);
    s.stage.tick();
  }
  // Lifted without a commit: nothing is erased, so every run sees the same sites.
  gesture.touch(1, at(i).x, at(i).y, TouchPhase::Cancel);
  app.clearMouseRecord();
  s.stage.pointerUp(at(i).x, at(i).y);
  app.onKey("P");
  s.frames(16);
  state.counters["sites"] = app.dizor().numSites();
}
BENCHMARK(BM_GumTrailFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexelon::bench
