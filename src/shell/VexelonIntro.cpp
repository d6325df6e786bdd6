// The start screen: the controls' slide-in, the pulsing photo buttons, the intro buttons and
// the start and end of the guided introduction.
#include <string_view>

#include "platform/display/MovieClip.h"
#include "platform/services/Services.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"
#include "ui/Console.h"
#include "ui/IntroHelperModule.h"
#include "ui/IntroHost.h"
#include "ui/Razarava.h"

namespace vexelon {

namespace {
constexpr double SLIDE_SECONDS = 0.25;
constexpr double SLIDE_STAGGER = 0.125;
constexpr int SLIDES = 7;
constexpr double PULSE_SECONDS = 1;
constexpr double PULSE_ALPHA = 0.15;
constexpr double INTRO_BUTTON_FADE = 2.5;
constexpr double TUTORIAL_AFTER_INTRO = 1.5;
constexpr double TUTORIAL_AFTER_BUTTON = 0.25;
constexpr const char* SHARE_SUBJECT = "Vexelon";
constexpr const char* SHARE_TEXT = "Vexelon, create stunning Art with your Photos!";
constexpr const char* SUPPORT_SUBJECT = "Support Request";

static_assert(IntroHost::UI_STATE_HIDE_ALL == Vexelon::UI_STATE_HIDE_ALL &&
              IntroHost::UI_STATE_SHOW_ALL_COLLAPSED == Vexelon::UI_STATE_SHOW_ALL_COLLAPSED &&
              IntroHost::UI_STATE_SHOW_RENDERING_STYLE_PANEL ==
                  Vexelon::UI_STATE_SHOW_RENDERING_STYLE_PANEL &&
              IntroHost::UI_STATE_SHOW_GENERATOR_PANEL == Vexelon::UI_STATE_SHOW_GENERATOR_PANEL &&
              IntroHost::UI_STATE_FOCUS_PEN_GUM == Vexelon::UI_STATE_FOCUS_PEN_GUM &&
              IntroHost::UI_STATE_FOCUS_TL == Vexelon::UI_STATE_FOCUS_TL);
static_assert(std::string_view(IntroHost::PAUSE_TUTORIAL) == Vexelon::PAUSE_TUTORIAL &&
              std::string_view(IntroHost::RESUME_TUTORIAL) == Vexelon::RESUME_TUTORIAL);

class ShellIntroHost : public IntroHost {
 public:
  explicit ShellIntroHost(Vexelon& app) : _app(app) {}

  void setUIState(int state) override { _app.setUIState(state); }
  void startLoadCaptureImageButtonsYoyo() override { _app.startLoadCaptureImageButtonsYoyo(); }
  void stopLoadCaptureImageButtonsYoyo() override { _app.stopLoadCaptureImageButtonsYoyo(); }
  void clearButtonBgPlay() override { _app.clearButtonBgPlay(); }
  void clearButtonBgStop() override { _app.clearButtonBgStop(); }
  void showPen() override { _app.showPen(); }
  void stopPenGumIconAnimationLoop() override { _app.stopPenGumIconAnimationLoop(); }
  void stepShowPen() override { _app.stepShowPen(); }
  void stepShowGum() override { _app.stepShowGum(); }
  MovieClip* button(Button which) const override {
    switch (which) {
      case Button::Share:
        return _app.bShare.get();
      case Button::PenToggle:
        return _app.bPenToggle.get();
      case Button::RenderStyles:
        return _app.bRenderStyles.get();
      case Button::Clear:
        return _app.bClear.get();
      case Button::Generator:
        return _app.bGenerator.get();
    }
    return nullptr;
  }
  DisplayObject& events() override { return _app; }

 private:
  Vexelon& _app;
};

}  // namespace

void Vexelon::startUIIntro() {
  // The title has done its part: it goes, and its cached picture with it.
  if (_title) {
    _engine.killTweensOf(*_title);
    removeChild(*_title);
    Razarava::releaseFromGPU(_title.get());
    _title.reset();
  }
  // The controls slide in one after the other.
  const Point generator = shownPosition(Slot::Generator);
  const Point pen = shownPosition(Slot::PenToggle);
  const Point styles = shownPosition(Slot::StyleButton);
  const struct {
    DisplayObject& control;
    std::vector<TweenValue> to;
  } slides[SLIDES] = {
      {*bClear, {{TweenProperty::X, 0}}},
      {*bShare, {{TweenProperty::X, 0}}},
      {*bLoadPhoto, {{TweenProperty::Y, 0}}},
      {*bTakePicture, {{TweenProperty::Y, 0}}},
      {*bGenerator, {{TweenProperty::X, generator.x}, {TweenProperty::Y, generator.y}}},
      {*bPenToggle, {{TweenProperty::X, pen.x}, {TweenProperty::Y, pen.y}}},
      {*bRenderStyles, {{TweenProperty::X, styles.x}, {TweenProperty::Y, styles.y}}},
  };
  for (int i = 0; i < SLIDES; ++i) {
    _engine.to(slides[i].control, SLIDE_SECONDS, slides[i].to, {.delay = i * SLIDE_STAGGER});
  }
  // Timed apart from the last slide's tween: a resize finishes the slides without their
  // callbacks, and the start screen must come all the same.
  after((SLIDES - 1) * SLIDE_STAGGER + SLIDE_SECONDS, [this] { startFirstUserInteraction(); });
}

void Vexelon::startFirstUserInteraction() {
  // The start screen waits for the first photo; one taken in during the intro (from the
  // command line, or dropped on the window) has already started the editor, and skipped the
  // start screen's way to the tour.
  if (_uiInited != 0) {
    showStartHint();
    return;
  }
  _uiState = UI_STATE_SHOW_ALL_COLLAPSED;
  startLoadCaptureImageButtonsYoyo();
  if (cookie.getBool(COOKIE_TUTORIAL_SEEN, false)) {
    const bool canRate =
        _services.ratePrompt().isSupported() || _services.shareSheet().isSupported();
    _tutoButton = addIntroButton("TutoButton", 1.25, &Vexelon::onClickTutoButton);
    _heartButton =
        addIntroButton("ShareAppButton", 1.75, canRate ? &Vexelon::onClickHeartButton : nullptr);
    _supportButton =
        addIntroButton("SupportButton", 2.25,
                       _services.mailComposer().isSupported() ? &Vexelon::onClickSupport : nullptr);
    layoutIntroButtons();
  } else {
    after(TUTORIAL_AFTER_INTRO, [this] { startTutorialBeforeFirstPhoto(); });
  }
}

// --- pulsing photo buttons ---

void Vexelon::startLoadCaptureImageButtonsYoyo() {
  if (_engine.isTweening(*bLoadPhoto)) return;
  for (MovieClip* b : {bLoadPhoto.get(), bTakePicture.get()}) {
    _engine.killTweensOf(*b);
    b->setAlpha(1);
  }
  for (MovieClip* b : {bLoadPhoto.get(), bTakePicture.get()}) {
    _engine.to(*b, PULSE_SECONDS, {{TweenProperty::Alpha, PULSE_ALPHA}},
               {.ease = Ease::QuadInOut, .repeat = -1, .yoyo = true});
  }
  // A button that can do nothing here stays dimmed: it does not invite a press.
  if (!_photoIntake->hasCamera()) {
    _engine.killTweensOf(*bTakePicture);
    bTakePicture->setAlpha(DIMMED_ALPHA);
  }
}

void Vexelon::stopLoadCaptureImageButtonsYoyo() {
  for (MovieClip* b : {bLoadPhoto.get(), bTakePicture.get()}) {
    _engine.killTweensOf(*b);
    b->setAlpha(1);
  }
  if (!_photoIntake->hasCamera()) bTakePicture->setAlpha(DIMMED_ALPHA);
}

// --- intro buttons ---

std::shared_ptr<MovieClip> Vexelon::addIntroButton(std::string_view asset, double fadeDelay,
                                                   void (Vexelon::*onClick)()) {
  std::shared_ptr<MovieClip> button = createAsset(asset);
  Razarava::uploadToGPU(button.get());
  reportsOwnPresses(*button);
  button->setAlpha(0);
  addChild(button);
  _engine.to(*button, INTRO_BUTTON_FADE, {{TweenProperty::Alpha, onClick ? 1 : DIMMED_ALPHA}},
             {.delay = fadeDelay, .ease = Ease::QuadOut});
  if (onClick) {
    button->addEventListener(Event::CLICK, [this, onClick](Event&) { (this->*onClick)(); });
  }
  return button;
}

void Vexelon::removeIntroButton(std::shared_ptr<MovieClip>& button) {
  if (!button) return;
  button->removeEventListeners(Event::CLICK);
  _engine.killTweensOf(*button);
  if (button->parent() == this) removeChild(*button);
  Razarava::releaseFromGPU(button.get());
  button.reset();
}

void Vexelon::removeTutoButton() {
  removeIntroButton(_tutoButton);
}

void Vexelon::removeShareAppButton() {
  removeIntroButton(_heartButton);
}

void Vexelon::removeSupportButton() {
  removeIntroButton(_supportButton);
}

void Vexelon::onClickTutoButton() {
  removeTutoButton();
  removeShareAppButton();
  removeSupportButton();
  after(TUTORIAL_AFTER_BUTTON, [this] { startTutorialBeforeFirstPhoto(); });
}

void Vexelon::onClickHeartButton() {
  if (RatePrompt& rate = _services.ratePrompt(); rate.isSupported()) {
    rate.show(RATE_TITLE, RATE_MESSAGE);
    return;
  }
  if (ShareSheet& share = _services.shareSheet(); share.isSupported()) {
    share.share(SHARE_SUBJECT, std::string(SHARE_TEXT) + "\n" + _webPage);
  }
}

void Vexelon::onClickSupport() {
  MailComposer& mail = _services.mailComposer();
  if (!mail.isSupported()) return;
  MailMessage message;
  message.to = _supportAddress;
  message.subject = SUPPORT_SUBJECT;
  const Status sent = mail.compose(message);
  if (!sent) Console::log(sent.error().message);
}

// --- guided introduction ---

void Vexelon::startTutorial() {
  if (!_introHost) _introHost = std::make_unique<ShellIntroHost>(*this);
  _introHelperModule = std::make_shared<IntroHelperModule>(_engine, _assets, *_introHost);
  // A picker or camera screen opened before it stays on top and keeps its presses; the
  // introduction waits behind it, as it would had it been running when the screen opened.
  DisplayObject* screen = _photoIntake->screen();
  if (screen != nullptr && screen->parent() == this) {
    addChildAt(_introHelperModule, getChildIndex(*screen));
  } else {
    addChild(_introHelperModule);
  }
  if (_photoIntake->screenInFront()) dispatchEvent(Event(PAUSE_TUTORIAL));
  cookie.setBool(COOKIE_TUTORIAL_SEEN, true);
  if (const Status flushed = cookie.flush(); !flushed) Console::log(flushed.error().message);
}

void Vexelon::startTutorialBeforeFirstPhoto() {
  // A photo that came in meanwhile has ended the start screen the introduction belongs to.
  if (_uiInited == 0) startTutorial();
}

void Vexelon::removeTuto() {
  if (!_introHelperModule) return;
  // Its end stops every delayed call of the application; the warning would stay for good, and
  // keep any later one from showing.
  const double warningLeft = _engine.waitLeft(_warningRemoval);
  _introHelperModule->dispose();
  _introHelperModule.reset();
  if (_warningCameraRollSave) _warningRemoval = after(warningLeft, [this] { removeWarning(); });
}

}  // namespace vexelon
