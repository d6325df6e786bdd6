/*
 * Stacks a backdrop, the camera picture and the artwork, and copies the newest camera frame into
 * its own bitmap on each stage frame. A press remembers its button, and the click that follows
 * asks the camera to capture or cancel; keys reach the same two calls. The first such request sets
 * a flag that turns later ones away, while frames go on being copied. The stage listeners live
 * only as long as the preview is on a stage.
 */
#include "ui/CameraPreviewUI.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/services/CameraCapture.h"
#include "ui/Console.h"
#include "ui/MouseBlock.h"

namespace vexelon {

namespace {

// The artwork is drawn for this screen (see CameraPreview.svg).
constexpr double DESIGN_WIDTH = 1280;
constexpr double DESIGN_HEIGHT = 800;
// Behind the picture, where it does not reach.
constexpr uint32_t BACKDROP = 0x000000;

// A missing button is logged and replaced by an empty two-frame clip of the same name, so the
// pointers kept by the constructor are never null and frames 1 and 2 can still be set.
MovieClip& childOrStandIn(MovieClip& art, std::string_view name) {
  if (auto* c = art.getChild<MovieClip>(name)) return *c;
  Console::log("CameraPreviewUI :: missing " + std::string(name));
  auto standIn = std::make_shared<MovieClip>(2);
  standIn->setName(std::string(name));
  art.addChild(standIn);
  return *standIn;
}

}  // namespace

CameraPreviewUI::CameraPreviewUI(std::shared_ptr<MovieClip> art, CameraCapture& camera)
    : _art(std::move(art)),
      _camera(camera),
      _backdrop(std::make_shared<MouseBlock>(BACKDROP, 1)),
      _picture(std::make_shared<Bitmap>(nullptr, true)),
      _frame(std::make_shared<BitmapData>()) {
  assert(_art != nullptr);
  setName("CameraPreviewUI");
  _capture = &childOrStandIn(*_art, "b_capture");
  _cancel = &childOrStandIn(*_art, "b_cancel");
  for (MovieClip* b : {_capture, _cancel}) {
    // With its children out of mouse targeting, the button itself is the event target, which
    // onPress and onClick compare by pointer.
    b->setMouseChildren(false);
    b->gotoAndStop(1);
  }
  _status = _art->getChild<TextField>("tf");
  if (_status == nullptr) {
    Console::log("CameraPreviewUI :: missing tf");
    auto tf = std::make_shared<TextField>();
    tf->setName("tf");
    _art->addChild(tf);
    _status = tf.get();
  }
  _status->setText(STARTING);
  // Bars are recognised by shape: unnamed, no container, and spanning the design width to within
  // half a pixel. They are measured here, before layout scales anything.
  for (const auto& child : _art->children()) {
    if (!child->name().empty() || child->asContainer() != nullptr) continue;
    const Bounds b = child->getBounds(_art.get());
    if (b.x <= 0.5 && b.right() >= DESIGN_WIDTH - 0.5) _stretched.push_back(child.get());
  }

  addChild(_backdrop);
  addChild(_picture);
  addChild(_art);

  addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onPress(e); });
  addEventListener(Event::MOUSE_UP, [](Event& e) { e.stopPropagation(); });
  addEventListener(Event::CLICK, [this](Event& e) { onClick(e); });
  addEventListener(Event::ADDED_TO_STAGE, [this](Event& e) {
    if (e.target() == this) onAddedToStage();
  });
  addEventListener(Event::REMOVED_FROM_STAGE, [this](Event& e) {
    if (e.target() == this) onRemovedFromStage();
  });
}

CameraPreviewUI::~CameraPreviewUI() {
  if (_onStage.stage() != nullptr && stage() == _onStage.stage()) _onStage.release();
}

void CameraPreviewUI::onAddedToStage() {
  // Drops earlier listeners first, so that being added again never leaves two sets running.
  onRemovedFromStage();
  _onStage.follow(stage());
  _onStage.add(Event::ENTER_FRAME, [this](Event&) { onEnterFrame(); });
  // A release anywhere ends a press, even one that lands off the buttons.
  _onStage.add(
      Event::MOUSE_UP, [this](Event&) { onRelease(); }, true);
  _onStage.add(
      Event::MOUSE_UP, [this](Event&) { onRelease(); }, false);
}

void CameraPreviewUI::onRemovedFromStage() {
  _onStage.release();
}

void CameraPreviewUI::layout(double width, double height) {
  // Written as negations so that NaN is turned away as well as zero and negative sizes.
  if (!(width > 0) || !(height > 0)) return;
  _width = width;
  _height = height;
  const double s = std::min(width / DESIGN_WIDTH, height / DESIGN_HEIGHT);
  _art->setScale(s);
  _art->setPosition((width - DESIGN_WIDTH * s) / 2, (height - DESIGN_HEIGHT * s) / 2);
  // The bars reach from edge to edge, whatever the stage's proportions.
  for (DisplayObject* bar : _stretched) {
    // Bars are placed in the artwork's coordinates, so the stage width is divided by its scale. At
    // 1600 × 800 the scale is 1 and the artwork sits at x = 160; a bar is widened by 1.25 and
    // moved to -160.
    bar->setScaleX(width / s / DESIGN_WIDTH);
    bar->setX(-_art->x() / s);
  }
  fitPicture();
}

void CameraPreviewUI::fitPicture() {
  if (_frame->empty() || !(_width > 0) || !(_height > 0)) return;
  const double k = std::min(_width / _frame->width(), _height / _frame->height());
  _picture->setScale(k);
  _picture->setPosition((_width - _frame->width() * k) / 2, (_height - _frame->height() * k) / 2);
}

void CameraPreviewUI::onEnterFrame() {
  const BitmapData* grabbed = _camera.grabFrame();
  if (grabbed == nullptr || grabbed->empty()) return;
  // The camera's frame is only lent until its next one.
  const bool sameShape = grabbed->width() == _frame->width() &&
                         grabbed->height() == _frame->height() &&
                         grabbed->transparent() == _frame->transparent();
  // A frame of the same shape reuses the bitmap's pixels and the fit stays valid; any other shape
  // needs a new copy and a new fit.
  if (sameShape) {
    _frame->copyPixels(*grabbed, grabbed->rect(), 0, 0);
    _picture->invalidate();
  } else {
    *_frame = grabbed->clone();
    _picture->setBitmapData(_frame);
    _picture->invalidate();
    fitPicture();
  }
  if (!_live) {
    _live = true;
    // A first frame that comes after the request must not overwrite the status that capture set.
    if (!_finished) _status->setText(LIVE);
  }
}

void CameraPreviewUI::onPress(Event& e) {
  e.stopPropagation();
  _pressed = nullptr;
  if (_finished) return;
  if (e.target() == _capture || e.target() == _cancel) {
    _pressed = static_cast<MovieClip*>(e.target());
    _pressed->gotoAndStop(2);
  }
}

// Only the button's look is reset: _pressed stays for the click still to come, which clears it.
// After a request the chosen button keeps its second frame.
void CameraPreviewUI::onRelease() {
  if (_pressed == nullptr || _finished) return;
  _pressed->gotoAndStop(1);
}

void CameraPreviewUI::onClick(Event& e) {
  e.stopPropagation();
  MovieClip* pressed = _pressed;
  _pressed = nullptr;
  // Counts only when the press and the click hit the same button; sliding from one to the other
  // does nothing.
  if (_finished || pressed == nullptr || e.target() != pressed) return;
  if (pressed == _capture) {
    capture();
  } else {
    cancel();
  }
}

bool CameraPreviewUI::onKey(const std::string& keyName) {
  if (keyName == "Space" || keyName == "Return") {
    if (!_finished) capture();
    return true;
  }
  if (keyName == "Escape") {
    if (!_finished) cancel();
    return true;
  }
  return false;
}

void CameraPreviewUI::capture() {
  _finished = true;
  _capture->gotoAndStop(2);
  _cancel->gotoAndStop(1);
  _status->setText(TAKING);
  // Called last, once every field is set, so nothing here is touched after the camera has been
  // asked.
  _camera.capture();
}

void CameraPreviewUI::cancel() {
  _finished = true;
  _cancel->gotoAndStop(2);
  _capture->gotoAndStop(1);
  _camera.cancel();
}

}  // namespace vexelon
