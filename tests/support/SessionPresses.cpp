// Fingers and presses as the window delivers them, and the way to the panels.
#include <algorithm>
#include <cmath>
#include <optional>

#include "support/Session.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing::session {

// The primary finger reaches the stage and then the recogniser, as the window sends it.
void Session::down(const Point& p) {
  _stage->pointerDown(p.x, p.y);
  gesture().touch(FIRST_FINGER, p.x, p.y, TouchPhase::Down);
}
void Session::move(const Point& p) {
  _stage->pointerMove(p.x, p.y);
  gesture().touch(FIRST_FINGER, p.x, p.y, TouchPhase::Move);
}
void Session::up(const Point& p) {
  _stage->pointerUp(p.x, p.y);
  gesture().touch(FIRST_FINGER, p.x, p.y, TouchPhase::Up);
}

// Where a finger reaches the control itself: its middle if that will do, else the first point
// of a grid over its box.
std::optional<Point> Session::pointOn(DisplayObject& control) const {
  const Bounds b = control.getBounds(_stage.get());
  const auto reaches = [&](double fx, double fy) -> std::optional<Point> {
    const Point p{b.x + b.width * fx, b.y + b.height * fy};
    if (p.x < 0 || p.y < 0 || p.x >= _stage->stageWidth() || p.y >= _stage->stageHeight()) {
      return std::nullopt;
    }
    if (&_stage->pressTargetAt(p.x, p.y) == &control) return p;
    return std::nullopt;
  };
  if (auto p = reaches(0.5, 0.5)) return p;
  constexpr int GRID = 16;
  for (int j = 1; j < GRID; ++j) {
    for (int i = 1; i < GRID; ++i) {
      if (auto p = reaches(static_cast<double>(i) / GRID, static_cast<double>(j) / GRID)) return p;
    }
  }
  return std::nullopt;
}

bool Session::click(DisplayObject& control) {
  const std::optional<Point> p = pointOn(control);
  if (!p) return false;
  _stage->pointerDown(p->x, p->y);
  _stage->pointerUp(p->x, p->y);
  return true;
}

// A point on the picture, or now and then anywhere on the screen.
Point Session::canvasPoint(double anywhere) {
  const Bounds b = _app->canvas().getBounds(_stage.get());
  const double sw = _stage->stageWidth(), sh = _stage->stageHeight();
  double x0 = std::max(0.0, b.x), y0 = std::max(0.0, b.y);
  double x1 = std::min(sw - 1, b.x + b.width - 1), y1 = std::min(sh - 1, b.y + b.height - 1);
  if (_dice.chance(anywhere) || x1 <= x0 || y1 <= y0) {
    x0 = 0;
    y0 = 0;
    x1 = sw - 1;
    y1 = sh - 1;
  }
  return {std::floor(x0 + (x1 - x0) * _dice.unit()), std::floor(y0 + (y1 - y0) * _dice.unit())};
}

// A point where a press reaches the canvas and no control.
std::optional<Point> Session::bareCanvasPoint() {
  for (int tries = 0; tries < 32; ++tries) {
    const Point p = canvasPoint(0);
    if (&_stage->pressTargetAt(p.x, p.y) == _stage.get()) return p;
  }
  return std::nullopt;
}

bool Session::panelShown() const {
  return _app->sharePanelUI().parent() == _app.get();
}

// Back to the collapsed controls the way a user gets there: a press on the canvas.
bool Session::collapse() {
  if (panelShown()) return false;
  if (_app->uiState() == Vexelon::UI_STATE_SHOW_ALL_COLLAPSED) return true;
  if (!waitIdle()) return false;
  const std::optional<Point> p = bareCanvasPoint();
  if (!p) return false;
  down(*p);
  up(*p);
  frames(PANEL_MOVE_FRAMES);
  return _app->uiState() == Vexelon::UI_STATE_SHOW_ALL_COLLAPSED;
}

bool Session::openPanel(int state) {
  if (_app->uiState() == state) return true;
  if (!collapse() || !waitIdle()) return false;
  DisplayObject& button = state == Vexelon::UI_STATE_SHOW_GENERATOR_PANEL
                              ? static_cast<DisplayObject&>(*_app->bGenerator)
                              : static_cast<DisplayObject&>(*_app->bRenderStyles);
  if (!click(button)) return false;
  frames(PANEL_MOVE_FRAMES);
  if (!waitIdle()) return false;
  return _app->uiState() == state;
}

}  // namespace vexelon::testing::session
