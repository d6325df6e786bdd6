#include "shell/CanvasEditor.h"

#include <cmath>
#include <limits>

#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "ui/GumCursor.h"
#include "ui/PenCursor.h"
#include "ui/Razarava.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {
// The gum's inner ring is its reach at zoom 1 (24 picture pixels); the pen's diamond is large
// enough to show around a fingertip.
constexpr double GUM_CURSOR_SIZE = 24;
constexpr double PEN_CURSOR_SIZE = 96;
constexpr int PEN_FRAME = 1;
constexpr int GUM_FRAME = 65;
// Each step covers this share of the way left, so the icon eases towards its end.
constexpr double TOGGLE_STEP = 0.15;
constexpr int TOOLTIP_PEN = 3;
constexpr int TOOLTIP_GUM = 4;
constexpr double TOOL_TOOLTIP_SECONDS = 0.25;
// The stroke's triangulation waits this many frames after the release, so that the cursor's
// last position is on the screen before the work holds the thread.
constexpr int COMMIT_FRAMES = 2;

// The controls start fading once a press has lasted this many frames: a quick tap leaves
// them alone.
constexpr int UI_FADE_DELAY_FRAMES = 9;
constexpr double UI_FADE_SHARE = 1.0 / 8;
constexpr double UI_RECOVER_SHARE = 0.125;
constexpr double UI_OPAQUE_ENOUGH = 0.98;
constexpr double CURSOR_START_SCALE = 1.25;
constexpr double PEN_EASE = 0.25;
constexpr double GUM_EASE = 0.125;
// With no site to erase the gum shows faintly where it would be.
constexpr double GUM_IDLE_ALPHA = 0.25;
constexpr double CURSOR_FADE = 0.92;
constexpr double CURSOR_GONE = 0.05;

constexpr uint32_t PEN_FEEDBACK = 0xFFFFFF;
constexpr uint32_t GUM_FEEDBACK = 0xFF0033;

// The gum's mark on a site it will erase.
void markErased(BitmapData& shown, const Site& site) {
  shown.setPixel(site.x, site.y, GUM_FEEDBACK);
  Dizor::drawBigDot(shown, site.x, site.y, GUM_FEEDBACK);
}

bool isOnStage(const DisplayObject& o) {
  return o.parent() != nullptr && o.parent() == o.stage();
}

// Truncated toward zero; `ok` turns false for a value no int can hold (or NaN).
int truncated(double v, bool& ok) {
  if (!(std::abs(v) < std::numeric_limits<int32_t>::max())) {
    ok = false;
    return 0;
  }
  return static_cast<int>(v);
}

}  // namespace

CanvasEditor::CanvasEditor(CanvasHost& host, Dizor& dizor, Bitmap& canvas,
                           const DisplayObject& space, MovieClip& penToggle,
                           DisplayObjectContainer& ui, ToolTipModule& toolTips)
    : _host(host),
      _dizor(dizor),
      _canvas(canvas),
      _space(space),
      _penToggle(penToggle),
      _ui(ui),
      _toolTips(toolTips),
      _transformGesture(std::make_unique<TransformGestureRecognizer>(
          TransformGestureRecognizer::defaultSlopPixels(Razarava::screenDPI()))),
      _gumCursor(std::make_shared<GumCursor>(GUM_CURSOR_SIZE)),
      _penCursor(std::make_shared<PenCursor>(PEN_CURSOR_SIZE)) {
  _gumCursor->setMouseEnabled(false);
  _penCursor->setMouseEnabled(false);
  // Every finger reaches the recogniser from the window (or a test), not through the tree.
  _transformGesture->onBegan = [this](const TransformGestureEvent& e) {
    onTransformGestureBegan(e);
  };
  _transformGesture->onChanged = [this](const TransformGestureEvent& e) {
    onTransformGestureChanged(e);
  };
  _transformGesture->onEnded = [this](const TransformGestureEvent& e) {
    onTransformGestureEnded(e);
  };
  showPen();
}

CanvasEditor::~CanvasEditor() = default;

bool CanvasEditor::refusesPress() const {
  return _isGesture || _transformGesture->touchesCount() == 2 || _host.busy();
}

void CanvasEditor::onMouseDown(Event& e) {
  // The press is the canvas's alone, whatever comes of it.
  e.stopPropagation();
  if (refusesPress()) return;
  // A press while a panel is open only closes it.
  _penPressed = 1;
  if (_host.closesPanel()) {
    _penPressed = 0;
    return;
  }
  _host.strokeBegins();
  _toolTips.hide();
  clearMouseRecord();
  // The markers stay until the next render paints over them.
  if (_isGum == 0) {
    _dizor.addUIWhiteDots();
    _canvas.invalidate();
  } else if (_dizor.numSites() > 0) {
    _dizor.addUIRedDots();
    _canvas.invalidate();
  }
}

void CanvasEditor::onMouseUp(Event& e) {
  e.stopPropagation();
  if (_host.ignoresRelease() || _penPressed == 0) return;
  // A stroke that had two fingers on the canvas is dropped.
  _penPressed = 0;
  if (_isGesture || _transformGesture->touchesCount() == 2 || _mouseRecord.empty() ||
      _transformGesture->tapOfSeveralFingers()) {
    // Nor does a tap that another finger joined: that is a tap of several fingers.
    _host.strokeDropped();
    return;
  }
  if (_isGum != 0) {
    if (isOnStage(*_gumCursor)) _gumCursor->setAlpha(1);
    for (const Dot& d : _mouseRecord) _dizor.gumSites(d.x, d.y, GUM_RADIUS_SQUARED);
  } else {
    // One dot is a tap.
    if (isOnStage(*_penCursor)) {
      _penCursor->setAlpha(1);
      _penCursor->setScale(1);
    }
    if (_mouseRecord.size() > 1) {
      for (const Dot& d : _mouseRecord) _dizor.drawSite(d.x, d.y);
    } else {
      _dizor.toggleSite(_mouseRecord.front().x, _mouseRecord.front().y);
    }
  }
  _host.commitStroke(COMMIT_FRAMES);
}

void CanvasEditor::step(uint32_t sitesAtStart) {
  if (_isGum != 0) {
    stepShowGum();
  } else {
    stepShowPen();
  }
  if (_penPressed != 0 && !_isGesture && _transformGesture->touchesCount() == 1) {
    stepTrail(sitesAtStart);
  } else {
    stepRecovery();
  }
}

void CanvasEditor::stepTrail(uint32_t n) {
  // A long press fades the controls out of the way.
  ++_uiFadeDelayCount;
  if (_uiFadeDelayCount > UI_FADE_DELAY_FRAMES)
    _ui.setAlpha(_ui.alpha() - _ui.alpha() * UI_FADE_SHARE);
  // One sample a frame, and only when the finger reached another stage pixel.
  Stage* s = _canvas.stage();
  if (s == nullptr) return;
  bool ok = true;
  const int x = truncated(s->mouseX(), ok);
  const int y = truncated(s->mouseY(), ok);
  if (!ok || (x == _mx0 && y == _my0)) return;
  _mx0 = x;
  _my0 = y;
  if (_isGum == 0) {
    const size_t had = _mouseRecord.size();
    storeMouseDot(x, y);
    if (_mouseRecord.size() > had) _host.strokeMoved(_mouseRecord, false);
    if (!isOnStage(*_penCursor)) {
      _penCursor->setAlpha(0);
      _penCursor->setScale(CURSOR_START_SCALE);
      s->addChild(_penCursor);
    }
    _penCursor->setPosition(x, y);
    _penCursor->setAlpha(_penCursor->alpha() + (1 - _penCursor->alpha()) * PEN_EASE);
    _penCursor->setScale(_penCursor->scaleX() + (1 - _penCursor->scaleX()) * PEN_EASE);
  } else if (n > 0) {
    const size_t had = _mouseRecord.size();
    storeMouseDot(x, y);
    if (_mouseRecord.size() > had) _host.strokeMoved(_mouseRecord, true);
    if (!isOnStage(*_gumCursor)) {
      _gumCursor->setAlpha(0);
      s->addChild(_gumCursor);
    }
    _gumCursor->setPosition(x, y);
    _gumCursor->setAlpha(_gumCursor->alpha() + (1 - _gumCursor->alpha()) * GUM_EASE);
  } else {
    // Nothing to erase: nothing recorded.
    _gumCursor->setAlpha(GUM_IDLE_ALPHA);
  }
}

void CanvasEditor::stepRecovery() {
  // The controls come back, and the cursors fade away.
  _uiFadeDelayCount = 0;
  if (_ui.alpha() < UI_OPAQUE_ENOUGH) {
    _ui.setAlpha(_ui.alpha() + (1 - _ui.alpha()) * UI_RECOVER_SHARE);
  } else {
    _ui.setAlpha(1);
  }
  if (_gumCursor->alpha() > CURSOR_GONE) {
    _gumCursor->setAlpha(_gumCursor->alpha() * CURSOR_FADE);
  } else {
    fadeCursorOut(*_gumCursor);
  }
  // The pen grows back as it fades.
  if (_penCursor->alpha() > CURSOR_GONE) {
    _penCursor->setScale(_penCursor->scaleX() +
                         (CURSOR_START_SCALE - _penCursor->scaleX()) * PEN_EASE);
    _penCursor->setAlpha(_penCursor->alpha() * CURSOR_FADE);
  } else {
    fadeCursorOut(*_penCursor);
  }
}

void CanvasEditor::fadeCursorOut(DisplayObject& cursor) {
  if (isOnStage(cursor)) cursor.parent()->removeChild(cursor);
}

void CanvasEditor::storeMouseDot(int ox, int oy) {
  // The canvas's inverse placement: the application object above it is never moved, and
  // the canvas itself never turns.
  bool ok = true;
  const int x = truncated((ox - _canvas.x()) / _canvas.scaleX(), ok);
  const int y = truncated((oy - _canvas.y()) / _canvas.scaleY(), ok);
  // Off the picture, or a pixel the stroke already has: nothing.
  if (!ok || x < 0 || x >= _dizor.bitmapData.width() || y < 0 || y >= _dizor.bitmapData.height()) {
    return;
  }
  for (const Dot& d : _mouseRecord) {
    if (d.x == x && d.y == y) return;
  }
  // Feedback straight into the shown picture: nothing is rendered while a finger moves.
  BitmapData& shown = _dizor.bitmapData;
  if (_isGum != 0) {
    for (const Site* site : _dizor.getSitesInRadius(x, y, GUM_RADIUS_SQUARED)) {
      markErased(shown, *site);
    }
  } else {
    shown.setPixel(x, y, PEN_FEEDBACK);
  }
  _canvas.invalidate();
  _mouseRecord.push_back(Dot{x, y});
}

void CanvasEditor::redrawMarks(const std::unordered_set<const Site*>& erased) {
  BitmapData& shown = _dizor.bitmapData;
  if (_isGum != 0) {
    _dizor.addUIRedDots();
    for (const Site* site : erased) {
      markErased(shown, *site);
    }
  } else {
    _dizor.addUIWhiteDots();
    for (const Dot& d : _mouseRecord) shown.setPixel(d.x, d.y, PEN_FEEDBACK);
  }
  _canvas.invalidate();
}

void CanvasEditor::clearMouseRecord() {
  _mouseRecord.clear();
}

// --- two-finger transform ---

void CanvasEditor::onTransformGestureBegan(const TransformGestureEvent& /*e*/) {
  // A one-finger drag begins a gesture too; only one begun with two fingers holds the pen.
  _isGesture = _transformGesture->touchesCount() == 2;
}

void CanvasEditor::onTransformGestureChanged(const TransformGestureEvent& e) {
  if (_transformGesture->touchesCount() != 2) return;
  if (_host.canvasCovered()) return;
  _canvas.setPosition(_canvas.x() + e.offsetX, _canvas.y() + e.offsetY);
  Matrix m = _canvas.matrix();
  const Point p = _space.globalToLocal({e.locationX, e.locationY});
  // The limits are tested before the step, so one step may pass them.
  double s = e.scale;
  const double zoom = _canvas.scaleX() / canvasFit();
  if (s < 1 && zoom < MIN_ZOOM) s = 1;
  if (s > 1 && zoom > MAX_ZOOM) s = 1;
  // About the point between the fingers.
  if (s != 1) {
    m.translate(-p.x, -p.y);
    m.scale(s, s);
    m.translate(p.x, p.y);
    _canvas.setMatrix(m);
  }
  // The inner ring shows the gum's reach at this zoom.
  _gumCursor->setScale(_canvas.scaleX());
  // The rotation is never used: the canvas does not turn.
  keepScreenCentreOnCanvas();
}

void CanvasEditor::keepScreenCentreOnCanvas() {
  const double cx = _host.screenWidth() / 2;
  const double cy = _host.screenHeight() / 2;
  const double w = _canvas.width();
  const double h = _canvas.height();
  if (_canvas.x() > cx) _canvas.setX(cx);
  if (_canvas.y() > cy) _canvas.setY(cy);
  if (_canvas.x() + w < cx) _canvas.setX(cx - w);
  if (_canvas.y() + h < cy) _canvas.setY(cy - h);
}

void CanvasEditor::onTransformGestureEnded(const TransformGestureEvent& /*e*/) {
  _isGesture = false;
  _penPressed = 0;
}

void CanvasEditor::photoTaken(double scale, int width, int height) {
  _photoScale = scale;
  _photoWidth = width;
  _photoHeight = height;
}

double CanvasEditor::canvasFit() const {
  // The picture keeps the size it was made at (its sites are its pixels); on a screen of
  // another size it is shown at the size a start there would have made it.
  const double fsw = _host.screenWidth();
  const double fsh = _host.screenHeight();
  if (_photoScale <= 0 || _photoWidth <= 0 || _photoHeight <= 0 || fsw < 1 || fsh < 1) return 1;
  const double s =
      Dizor::fitScale(_photoWidth, _photoHeight, static_cast<int>(fsw), static_cast<int>(fsh));
  return s / _photoScale;
}

void CanvasEditor::restart() {
  _isGum = 0;
  resetCanvasTransform();
}

void CanvasEditor::resetCanvasTransform() {
  // A picture larger than the screen overhangs equally on both sides.
  const double fit = canvasFit();
  const double fsw = _host.screenWidth();
  const double fsh = _host.screenHeight();
  _canvas.setScale(fit);
  _canvas.setPosition((fsw - _canvas.width()) / 2, (fsh - _canvas.height()) / 2);
  _gumCursor->setScale(fit);
}

// --- pen/gum toggle ---

void CanvasEditor::onClickPenToggle(Event& e) {
  if (!_host.acceptsClick(e)) return;
  _isGum ^= 1;
  // A cursor still on the stage from a stroke shows at the centre and fades from there;
  // one that is not is not added.
  const double cx = static_cast<int32_t>(_host.screenWidth()) >> 1;
  const double cy = static_cast<int32_t>(_host.screenHeight()) >> 1;
  if (_isGum != 0) {
    _gumCursor->setPosition(cx, cy);
    _gumCursor->setAlpha(1);
    _dizor.addUIRedDots();
    _canvas.invalidate();
    _toolTips.show("GUM", TOOLTIP_GUM, TOOL_TOOLTIP_SECONDS);
  } else {
    _penCursor->setPosition(cx, cy);
    _penCursor->setAlpha(1);
    _dizor.addUIWhiteDots();
    _canvas.invalidate();
    _toolTips.show("PEN", TOOLTIP_PEN, TOOL_TOOLTIP_SECONDS);
  }
}

void CanvasEditor::showPen() {
  _penToggle.gotoAndStop(PEN_FRAME);
}

void CanvasEditor::stopPenGumIconAnimationLoop() {
  _penToggle.gotoAndStop(PEN_FRAME);
}

void CanvasEditor::stepShowGum() {
  // 65 is approached and never reached: the icon rests on 64.
  if (_penToggle.currentFrame() >= GUM_FRAME) return;
  _bPenToggleFrame += (GUM_FRAME - _bPenToggleFrame) * TOGGLE_STEP;
  _penToggle.gotoAndStop(static_cast<int>(std::floor(_bPenToggleFrame)));
}

void CanvasEditor::stepShowPen() {
  if (_penToggle.currentFrame() <= PEN_FRAME) return;
  _bPenToggleFrame += (PEN_FRAME - _bPenToggleFrame) * TOGGLE_STEP;
  _penToggle.gotoAndStop(static_cast<int>(std::floor(_bPenToggleFrame)));
}

}  // namespace vexelon
