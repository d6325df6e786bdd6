#include "ui/IntroHelperModule.h"

#include <cmath>
#include <string>
#include <string_view>

#include "ass/AssetLibrary.h"
#include "geom/GeomUtils.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"
#include "ui/Console.h"
#include "ui/Razarava.h"

namespace vexelon {

namespace {

constexpr int CARD_GENERATOR = 2;
constexpr int CARD_PEN_GUM = 3;
constexpr int CARD_ZOOM_PAN = 4;
constexpr int CARD_STYLES = 5;
constexpr int CARD_MODIFIERS = 6;
constexpr int CARD_SHARE_CLEAR = 7;
constexpr int CARD_SPIN = 8;
constexpr int CARD_LAST = 9;

// Fades run over the first and the last 8 frames of a step, a quarter of the way each frame.
constexpr int FADE_FRAMES = 8;
constexpr double FADE_RATE = 0.25;
// finger_anim draws with the pen before this frame of its own and erases with the gum after.
constexpr int FINGER_GUM_FROM = 128;
constexpr double ZOOM_PAN_THETA_STEP = 0.05;
constexpr double ZOOM_PAN_CENTRE = -160;
constexpr double ZOOM_PAN_RADIUS = 12;
constexpr double CLOCK_SPIN_ACCELERATION = 1.01;
// The pointer's art points up, so an aim straight to the right is a quarter turn; the extra
// degrees keep the arrow off the very edge it points at.
constexpr double POINTER_ART_ANGLE = 90;
constexpr double POINTER_AIM_OFFSET = 5;
constexpr double POINTER_PULSE_ALPHA = 0.25;
constexpr double POINTER_PULSE_SECONDS = 1;
constexpr double ZONE_FIT = 0.75;
constexpr double FOCUSED = 1;
constexpr double DIMMED = 0.5;

std::shared_ptr<MovieClip> load(AssetLibrary& assets, std::string_view name) {
  Result<std::shared_ptr<MovieClip>> clip = assets.create(name);
  if (clip) return std::move(clip).value();
  // Without its artwork the introduction shows nothing, but it still steps the interface.
  Console::log(clip.error().message);
  auto empty = std::make_shared<MovieClip>();
  empty->setName(std::string(name));
  return empty;
}

MovieClip* findPart(const MovieClip& parent, std::string_view name) {
  auto* found = parent.getChild<MovieClip>(name);
  if (found == nullptr) {
    Console::log("the artwork \"" + parent.name() + "\" has no part \"" + std::string(name) + "\"");
  }
  return found;
}

// Named parts of a card live on that card's frame only.
MovieClip* findCardPart(MovieClip& cards, int card, std::string_view name) {
  cards.gotoAndStop(card);
  MovieClip* found = findPart(cards, name);
  cards.gotoAndStop(1);
  return found;
}

}  // namespace

IntroHelperModule::IntroHelperModule(TweenEngine& engine, AssetLibrary& assets, IntroHost& host)
    : _engine(engine), _host(&host) {
  setMouseEnabled(false);

  _introHelperAsset = load(assets, "IntroHelper");
  _introHelperAsset->setMouseEnabled(false);
  _introHelperAsset->setMouseChildren(false);
  _fingerAnim = findCardPart(*_introHelperAsset, CARD_PEN_GUM, "finger_anim");
  _zoomPanAnim = findCardPart(*_introHelperAsset, CARD_ZOOM_PAN, "zoompan_anim");
  addChild(_introHelperAsset);

  _clock = load(assets, "Clock");
  _clock->setMouseEnabled(false);
  _clock->setMouseChildren(false);
  _pointer = findPart(*_clock, "pointer");
  Razarava::uploadToGPU(_clock.get());
  addChild(_clock);

  _zone = load(assets, "Zone");
  _zone->setAlpha(0);
  _zone->setMouseChildren(false);
  addChild(_zone);

  _addedListener = addEventListener(Event::ADDED_TO_STAGE, [this](Event& e) {
    if (e.target() == this) onStage();
  });
  _removedListener = addEventListener(Event::REMOVED_FROM_STAGE, [this](Event& e) {
    if (e.target() == this) leaveStage();
  });
}

IntroHelperModule::~IntroHelperModule() {
  stopListening();
  if (_pointer != nullptr) _engine.killTweensOf(*_pointer);
}

void IntroHelperModule::onStage() {
  if (_started) {
    // Back on a stage after leaving one: the introduction goes on where it stood.
    _stage = stage();
    followStage();
    if (_wasRunning) resume();
    return;
  }
  _started = true;
  _app = _host;
  _stage = stage();
  followStage();
  if (_pointer != nullptr) {
    _pointer->setAlpha(1);
    _engine.to(*_pointer, POINTER_PULSE_SECONDS, {{TweenProperty::Alpha, POINTER_PULSE_ALPHA}},
               {.ease = Ease::QuadInOut, .repeat = -1, .yoyo = true});
  }
  clockPointsToCorner(0, 0);
  _theta = 0;
  if (_app != nullptr) {
    _app->setUIState(IntroHost::UI_STATE_FOCUS_TL);
    _app->startLoadCaptureImageButtonsYoyo();
  }
  _clock->setVisible(false);
  resume();
  if (_app != nullptr) {
    _pauseListener =
        _app->events().addEventListener(IntroHost::PAUSE_TUTORIAL, [this](Event&) { pause(); });
    _resumeListener =
        _app->events().addEventListener(IntroHost::RESUME_TUTORIAL, [this](Event&) { resume(); });
  }
  _clickListener = _zone->addEventListener(Event::CLICK, [this](Event&) { nextStep(); });
}

void IntroHelperModule::followStage() {
  _resizeListener = _stage->addEventListener(Event::RESIZE, [this](Event&) { layout(); });
  layout();
}

void IntroHelperModule::leaveStage() {
  // The stage may go away before this module does: hold nothing of it while off it.
  const bool wasRunning = running();
  pause();
  _wasRunning = wasRunning;
  if (_stage != nullptr && _resizeListener != 0) _stage->removeEventListener(_resizeListener);
  _resizeListener = 0;
  _stage = nullptr;
}

void IntroHelperModule::layout() {
  if (_stage == nullptr || !_zone) return;
  // Everything centres on the stage; the pointer keeps its distance in proportion to the corners.
  _sw = _stage->stageWidth();
  _sh = _stage->stageHeight();
  const int cx = _sw >> 1;
  const int cy = _sh >> 1;
  Razarava::fitIntoRect(*_zone, ZONE_FIT * _sw, ZONE_FIT * _sh, false);
  _zone->setPosition(cx, cy);
  _introHelperAsset->setScale(_zone->scaleX());
  _introHelperAsset->setPosition(cx, cy);
  _clock->setPosition(cx, cy);
  if (_pointer != nullptr) {
    const double half = std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy);
    _pointer->setY(-CLOCK_POINTER_DISTANCE_FACTOR * half);
  }
  clockPointsToCorner(_clockToX, _clockToY);
}

void IntroHelperModule::clockPointsToCorner(double relX, double relY) {
  _clockToX = relX;
  _clockToY = relY;
  if (!_clock) return;
  const double tx = _sw * relX;
  const double ty = _sh * relY;
  const double angle = GeomUtils::getAngle(_clock->x(), _clock->y(), tx, ty);
  _clock->setRotation(GeomUtils::radiansToDegrees(angle) + POINTER_ART_ANGLE - POINTER_AIM_OFFSET);
}

void IntroHelperModule::oef() {
  // STEP_DURATION is all ones, so the mask is the frame's place within its step.
  ++_fcnt;
  const int p = _fcnt & STEP_DURATION;

  // Each card fades in over its first frames and out over its last ones.
  double alpha = _introHelperAsset->alpha();
  if (p < FADE_FRAMES) alpha += (1 - alpha) * FADE_RATE;
  if (p > STEP_DURATION - FADE_FRAMES) alpha -= alpha * FADE_RATE;
  _introHelperAsset->setAlpha(alpha);
  _clock->setAlpha(alpha);

  // What the card acts out in the interface while it shows.
  switch (_currentFrame) {
    case CARD_PEN_GUM:
      _clock->setRotation(_clock->rotation() + CLOCK_CONSTANT_ROTATION_STEP);
      if (_app != nullptr && _fingerAnim != nullptr) {
        if (_fingerAnim->currentFrame() < FINGER_GUM_FROM) {
          _app->stepShowPen();
        } else {
          _app->stepShowGum();
        }
      }
      break;
    case CARD_ZOOM_PAN:
      if (_app != nullptr) _app->stepShowPen();
      _theta += ZOOM_PAN_THETA_STEP;
      if (_zoomPanAnim != nullptr) {
        _zoomPanAnim->setPosition(ZOOM_PAN_CENTRE + ZOOM_PAN_RADIUS * std::sin(_theta),
                                  ZOOM_PAN_CENTRE + ZOOM_PAN_RADIUS * std::cos(_theta));
      }
      break;
    case CARD_SHARE_CLEAR:
      _clock->setRotation(_clock->rotation() + CLOCK_CONSTANT_ROTATION_STEP);
      if (_app != nullptr) _app->clearButtonBgPlay();
      break;
    case CARD_SPIN:
      _clockSpeed *= CLOCK_SPIN_ACCELERATION;
      _clock->setRotation(_clock->rotation() + _clockSpeed);
      break;
    case CARD_LAST:
      break;
    default:  // before the first step, and the cards that only turn the clock
      _clock->setRotation(_clock->rotation() + CLOCK_CONSTANT_ROTATION_STEP);
      break;
  }

  if (p == STEP_DURATION) nextStep();
}

void IntroHelperModule::nextStep() {
  if (!_introHelperAsset) return;
  // A tap and the end of a step both move on, and a tap starts the new card's count afresh.
  ++_step;
  _fcnt = 0;
  _currentFrame = 1 + _step % _introHelperAsset->totalFrames();
  _introHelperAsset->gotoAndStop(_currentFrame);

  if (_currentFrame == CARD_PEN_GUM && _fingerAnim != nullptr) _fingerAnim->gotoAndPlay(1);
  if (_currentFrame == CARD_ZOOM_PAN && _zoomPanAnim != nullptr) _zoomPanAnim->gotoAndPlay(1);

  IntroHost* app = _app;
  const auto state = [app](int s) {
    if (app != nullptr) app->setUIState(s);
  };
  const MovieClip* none = nullptr;
  switch (_currentFrame) {
    case 1:
      state(IntroHost::UI_STATE_FOCUS_TL);
      _clock->setVisible(true);
      clockPointsToCorner(0.25, 0);
      setButtonsAlpha(none, none);
      break;
    case CARD_GENERATOR:
      state(IntroHost::UI_STATE_SHOW_GENERATOR_PANEL);
      _clock->setVisible(false);
      clockPointsToCorner(1, 0);
      if (app != nullptr) {
        setButtonsAlpha(app->button(IntroHost::Button::Generator), none);
        app->stopLoadCaptureImageButtonsYoyo();
      }
      break;
    case CARD_PEN_GUM:
      state(IntroHost::UI_STATE_FOCUS_PEN_GUM);
      _clock->setVisible(false);
      if (app != nullptr) setButtonsAlpha(app->button(IntroHost::Button::PenToggle), none);
      break;
    case CARD_ZOOM_PAN:
      state(IntroHost::UI_STATE_HIDE_ALL);
      _clock->setVisible(false);
      setButtonsAlpha(none, none);
      if (app != nullptr) app->stopPenGumIconAnimationLoop();
      break;
    case CARD_STYLES:
    case CARD_MODIFIERS:
      state(IntroHost::UI_STATE_SHOW_RENDERING_STYLE_PANEL);
      _clock->setVisible(false);
      clockPointsToCorner(0, 1);
      if (app != nullptr) setButtonsAlpha(app->button(IntroHost::Button::RenderStyles), none);
      break;
    case CARD_SHARE_CLEAR:
      state(IntroHost::UI_STATE_FOCUS_TL);
      _clock->setVisible(true);
      clockPointsToCorner(0, 0.25);
      if (app != nullptr)
        setButtonsAlpha(app->button(IntroHost::Button::Share),
                        app->button(IntroHost::Button::Clear));
      break;
    case CARD_SPIN:
      state(IntroHost::UI_STATE_SHOW_ALL_COLLAPSED);
      _clock->setVisible(true);
      setButtonsAlpha(none, none);
      if (app != nullptr) app->clearButtonBgStop();
      _clockSpeed = 1;
      break;
    case CARD_LAST:
      state(IntroHost::UI_STATE_FOCUS_TL);
      _clock->setVisible(false);
      if (app != nullptr) app->startLoadCaptureImageButtonsYoyo();
      break;
    default:
      break;
  }
}

void IntroHelperModule::setButtonsAlpha(const MovieClip* a, const MovieClip* b) {
  if (_app == nullptr) return;
  for (MovieClip* button :
       {_app->button(IntroHost::Button::Share), _app->button(IntroHost::Button::PenToggle),
        _app->button(IntroHost::Button::RenderStyles), _app->button(IntroHost::Button::Clear),
        _app->button(IntroHost::Button::Generator)}) {
    if (button != nullptr) button->setAlpha(button == a || button == b ? FOCUSED : DIMMED);
  }
}

void IntroHelperModule::pause() {
  // The card and its step count stand still; the pointer's pulse carries on.
  _wasRunning = false;
  if (_stage != nullptr && _frameListener != 0) _stage->removeEventListener(_frameListener);
  _frameListener = 0;
}

void IntroHelperModule::resume() {
  if (_stage == nullptr) {
    _wasRunning = _introHelperAsset != nullptr;
    return;
  }
  if (_frameListener != 0 || !_introHelperAsset) return;
  _frameListener = _stage->addEventListener(Event::ENTER_FRAME, [this](Event&) { oef(); });
}

void IntroHelperModule::stopListening() {
  if (_app != nullptr) {
    if (_pauseListener != 0) _app->events().removeEventListener(_pauseListener);
    if (_resumeListener != 0) _app->events().removeEventListener(_resumeListener);
  }
  _pauseListener = 0;
  _resumeListener = 0;
  if (_zone && _clickListener != 0) _zone->removeEventListener(_clickListener);
  _clickListener = 0;
  leaveStage();
  _wasRunning = false;
}

void IntroHelperModule::forgetHost() {
  _host = nullptr;
  _app = nullptr;
}

void IntroHelperModule::dispose() {
  // Every tween and delayed call of the application, not only ours.
  _engine.killAll();
  if (_app != nullptr) _app->showPen();
  stopListening();
  removeEventListener(_addedListener);
  removeEventListener(_removedListener);
  if (DisplayObjectContainer* p = parent()) p->removeChild(*this);
  removeChildren();
  _fingerAnim = nullptr;
  _zoomPanAnim = nullptr;
  _introHelperAsset.reset();
  _zone.reset();
  _pointer = nullptr;
  Razarava::releaseFromGPU(_clock.get());
  _clock.reset();
}

}  // namespace vexelon
