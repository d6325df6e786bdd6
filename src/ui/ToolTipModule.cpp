#include "ui/ToolTipModule.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "platform/tween/TweenEngine.h"
#include "ui/Razarava.h"

namespace vexelon {

ToolTipModule::ToolTipModule(std::shared_ptr<MovieClip> asset, TweenEngine& engine)
    : _asset(std::move(asset)), _engine(engine) {
  assert(_asset != nullptr);
  if (_asset == nullptr) _asset = std::make_shared<MovieClip>();
  setMouseEnabled(false);
  setMouseChildren(false);
  _asset->gotoAndStop(1);
}

ToolTipModule::~ToolTipModule() {
  for (const TweenId id : _textCalls) _engine.kill(id);
  _engine.killTweensOf(*_asset);
}

void ToolTipModule::layout(int sw, int sh) {
  _sw = sw;
  _sh = sh;
  if (sw < sh) {
    Razarava::fitIntoRect(*_asset, sw, sh, false);
  } else {
    Razarava::fitIntoRect(*_asset, sh, sw, false);
  }
  _layoutScale = _asset->scaleX();
  if (!_inArea) {
    _cx = sw >> 1;
    _cy = sh >> 1;
  }
}

void ToolTipModule::show(const std::string& txt, int style, double duration) {
  _inArea = false;
  _cx = _sw >> 1;
  _cy = _sh >> 1;
  _asset->setScaleX(_layoutScale);
  _asset->setScaleY(_layoutScale);
  start(txt, style, duration);
}

void ToolTipModule::showIn(const std::string& txt, int style, double duration, const Bounds& area) {
  _inArea = true;
  _cx = static_cast<int>(area.x + area.width / 2);
  _cy = static_cast<int>(area.y + area.height / 2);
  // The box of every frame, at scale 1; the rise of the fades stays out of the reckoning.
  const double w = _asset->width() / _asset->scaleX();
  const double h = _asset->height() / _asset->scaleY();
  double scale = _layoutScale;
  if (w > 0 && h > 0) scale = std::min({scale, area.width / w, area.height / h});
  _asset->setScaleX(scale);
  _asset->setScaleY(scale);
  start(txt, style, duration);
}

void ToolTipModule::start(const std::string& txt, int style, double duration) {
  _txt = txt;
  _duration = duration;
  _engine.killTweensOf(*_asset);
  addChild(_asset);
  _asset->gotoAndStop(style);
  _asset->setAlpha(0);
  _asset->setPosition(_cx, _cy + RISE);
  // An earlier show's call is left to fire as well: it only sets the latest text and starts
  // the same fade-in, which this show's call then takes over.
  std::erase_if(_textCalls, [this](TweenId id) { return !_engine.isScheduled(id); });
  _textCalls.push_back(_engine.delayedCallFrames(TEXT_DELAY_FRAMES, [this] { onTextDelay(); }));
}

void ToolTipModule::hide() {
  _engine.killTweensOf(*_asset);
  if (_asset->parent() == this) removeChild(*_asset);
}

void ToolTipModule::onTextDelay() {
  // Looked up now: the field may belong to the frame just shown.
  if (auto* tf = _asset->getChild<TextField>("tf")) tf->setText(_txt);
  _engine.to(*_asset, FADE_SECONDS,
             {{TweenProperty::Alpha, 1},
              {TweenProperty::X, static_cast<double>(_cx)},
              {TweenProperty::Y, static_cast<double>(_cy)}},
             {.onComplete = [this] { onShown(); }});
}

void ToolTipModule::onShown() {
  _engine.to(*_asset, FADE_SECONDS,
             {{TweenProperty::Alpha, 0}, {TweenProperty::Y, static_cast<double>(_cy - RISE)}},
             {.delay = _duration, .onComplete = [this] { hide(); }});
}

}  // namespace vexelon
