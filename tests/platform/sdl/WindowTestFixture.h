#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/display/Stage.h"
#include "platform/sdl/Window.h"

namespace vexelon::testing {

// A hidden window on SDL's offscreen driver with the software renderer: exact pixels, and no
// display needed.
class OffscreenWindowTest : public ::testing::Test {
 protected:
  static constexpr int WIDTH = 96;
  static constexpr int HEIGHT = 64;

  void SetUp() override {
    stage = std::make_unique<Stage>(1, 1);
    stage->setColor(0xFFFFFF);
    WindowConfig c;
    c.width = WIDTH;
    c.height = HEIGHT;
    c.hidden = true;
    c.softwareRenderer = true;
    c.videoDriver = "offscreen";
    adjust(c);
    Result<std::unique_ptr<Window>> opened = Window::open(*stage, c);
    if (!opened)
      GTEST_SKIP() << "SDL's offscreen video driver is unavailable: " << opened.error().message;
    window = std::move(*opened);
  }

  virtual void adjust(WindowConfig& /*config*/) {}

  // Declared first so that it outlives the window showing it.
  std::unique_ptr<Stage> stage;
  std::unique_ptr<Window> window;
};

}  // namespace vexelon::testing
