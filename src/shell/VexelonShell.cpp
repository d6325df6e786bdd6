// Construction, stage set-up and initialisation of the shell.
#include <algorithm>
#include <chrono>

#include "ass/AssetLibrary.h"
#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "platform/raster/ImageLoader.h"
#include "platform/services/PhotoGallery.h"
#include "platform/services/Services.h"
#include "platform/services/UserFolder.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"
#include "ui/GumCursor.h"
#include "ui/HoverTip.h"
#include "ui/IntroHelperModule.h"
#include "ui/IntroHost.h"
#include "ui/KeyHelpPanel.h"
#include "ui/PenCursor.h"
#include "ui/Razarava.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {
constexpr double TITLE_FIT = 0.4;  // of the stage's width and height
// Where "Save as…" opens and saves without a chooser: the gallery's own folder.
std::string picturesFolderOf(const PhotoGallery& gallery) {
  std::string folder = gallery.location();
  return folder.empty() ? UserFolder::find("PICTURES", "Pictures") : folder;
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Vexelon* Vexelon::instance = nullptr;
double Vexelon::fsw = 0;
double Vexelon::fsh = 0;
double Vexelon::scaleToOriginal = 1;
int Vexelon::bitmapAddedToGalleryConfirmTimeOut = -1;
std::string Vexelon::APP_ID;

Vexelon::Vexelon(TweenEngine& engine, AssetLibrary& assets, Services& services, SettingsStore store)
    : cookie(std::move(store)),
      _engine(engine),
      _assets(assets),
      _services(services),
      _shareFlow(services, cookie, engine, {bitmapAddedToGalleryConfirmTimeOut, fsw, fsh}),
      _saveAs(cookie, picturesFolderOf(services.photoGallery())),
      _liveStroke(steadySeconds) {
  instance = this;
  _photoIntake = std::make_unique<PhotoIntake>(static_cast<PhotoIntake::Host&>(*this), engine);
  // One application object per run: its class-level state starts afresh with it.
  fsw = 0;
  fsh = 0;
  scaleToOriginal = 1;
  bitmapAddedToGalleryConfirmTimeOut = -1;
  // Fixed at build time on other platforms; here the store may override the built-in values,
  // which is how a packager or a tester points the app elsewhere.
  APP_ID = cookie.getString(SETTING_APP_ID, DEFAULT_APP_ID);
  _supportAddress = cookie.getString(SETTING_SUPPORT_ADDRESS, DEFAULT_SUPPORT_ADDRESS);
  _webPage = cookie.getString(SETTING_WEB_PAGE, DEFAULT_WEB_PAGE);
  // The services come in whole; each one says by itself whether this machine supports it.
  // A new object is never on a stage yet: the set-up waits for the first addition.
  _addedListener = addEventListener(Event::ADDED_TO_STAGE, [this](Event& e) {
    if (e.target() != this) return;
    removeEventListener(_addedListener);
    onStage();
  });
  addEventListener(Event::REMOVED_FROM_STAGE, [this](Event& e) {
    if (e.target() == this) leaveStage();
  });
}

Vexelon::~Vexelon() {
  for (const TweenId id : _calls) _engine.kill(id);
  killTweensInBranch(*this);
  leaveStage();
  // The services outlive the shell: nothing of theirs may call back into it.
  _photoIntake.reset();
  if (PhotoGallery* gallery = _galleryErrors.gallery()) gallery->onComplete = nullptr;
  _galleryErrors.detach();
  _services.mailComposer().onFinished = nullptr;
  // The introduction is a child and goes after this body, when its host is gone already.
  if (_introHelperModule) _introHelperModule->forgetHost();
  if (instance == this) instance = nullptr;
}

void Vexelon::leaveStage() {
  Stage* s = stage();
  if (s == nullptr) return;
  for (const ListenerId id : _stageListeners) s->removeEventListener(id);
  _stageListeners.clear();
  _hoverTip.reset();
  const auto takeOff = [s](DisplayObject* widget) {
    if (widget != nullptr && widget->parent() == s) s->removeChild(*widget);
  };
  takeOff(activityIndicator.get());
  takeOff(_toolTipModule.get());
  if (_canvasEditor) {
    takeOff(&_canvasEditor->gumCursor());
    takeOff(&_canvasEditor->penCursor());
  }
  takeOff(_keyHelp.get());
}

Status Vexelon::checkArtwork(AssetLibrary& assets) {
  for (const std::string_view name : ARTWORK) {
    Result<std::shared_ptr<MovieClip>> clip = assets.create(name);
    if (!clip) return clip.error();
  }
  return Ok{};
}

void Vexelon::onStage() {
  Stage& s = *stage();
  // Our display tree is never scaled, is anchored top-left, always draws at full quality and
  // has no focus rectangles, so the first four settings need nothing here.
  setMouseEnabled(false);
  s.setFrameRate(FPS);
  // The black stage is also the shell's own opaque background.
  s.setColor(0x000000);
  init();
}

void Vexelon::init() {
  Stage& s = *stage();

  // The desktop keeps the application running in the background; the window reports
  // activation through onActivate.

  // The engine and its canvas, which shows the engine's picture in place.
  _dizor = std::make_shared<Dizor>();
  _canvas =
      std::make_shared<Bitmap>(std::shared_ptr<BitmapData>(_dizor, &_dizor->bitmapData), true);
  _canvas->setName("canvas");
  addChild(_canvas);

  // The busy signs (over the canvas only, over everything) and the tooltips above them.
  activityIndicator0 = std::make_shared<ActivityIndicator>();
  addChild(activityIndicator0);
  activityIndicator = std::make_shared<ActivityIndicator>();
  s.addChild(activityIndicator);
  _toolTipModule = std::make_shared<ToolTipModule>(createAsset("ToolTip"), _engine);
  s.addChild(_toolTipModule);
  initHoverTips();

  // The banners, put up when there is something to say.
  _errorMessage = createAsset("ErrorMessage");
  reportsOwnPresses(*_errorMessage);
  _errorMessageText = &textPart(*_errorMessage, "tf");
  _supportMessage = &part(*_errorMessage, "support_message");
  _errorMessage->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickErrorMessage(e); });
  _shareFlow.setOkSign(createAsset("OKSign"));

  // The controls' layer: a long stroke fades it out of the way.
  _ui = std::make_shared<DisplayObjectContainer>();
  _ui->setMouseEnabled(false);
  addChild(_ui);

  // Every control is dimmed until the first photo.
  bRenderStyles = createAsset("BRenderStyles");
  Razarava::uploadToGPU(bRenderStyles.get());
  reportsOwnPresses(*bRenderStyles);
  bRenderStyles->setAlpha(0.5);
  _ui->addChild(bRenderStyles);

  // The style panel's background takes the presses between its buttons.
  bRenderStylePanel = createAsset("BRenderStylePanel");
  bRenderStylePanel->setMouseEnabled(false);
  _renderStylePanelBg = &part(*bRenderStylePanel, "bg");
  Razarava::uploadToGPU(_renderStylePanelBg);
  reportsOwnPresses(*_renderStylePanelBg);
  StylePanel::Controls style;
  style.number = &textPart(*bRenderStylePanel, "tf_render_mode");
  style.number->setMouseEnabled(false);
  style.plus = &part(*bRenderStylePanel, "b_render_mode_plus");
  reportsOwnPresses(*style.plus);
  Razarava::uploadToGPU(style.plus);
  style.minus = &part(*bRenderStylePanel, "b_render_mode_minus");
  reportsOwnPresses(*style.minus);
  Razarava::uploadToGPU(style.minus);
  style.mix = &part(*bRenderStylePanel, "b_render_mix_mod");
  reportsOwnPresses(*style.mix);
  style.mixIcon = &part(*style.mix, "icon");
  style.mixIcon->gotoAndStop(1);
  Razarava::uploadToGPU(style.mix);
  style.outline = &part(*bRenderStylePanel, "b_render_outline_mod");
  reportsOwnPresses(*style.outline);
  style.outlineIcon = &part(*style.outline, "icon_outline");
  style.outlineIcon->gotoAndStop(1);
  style.dotIcon = &part(*style.outline, "icon_dot");
  style.dotIcon->gotoAndStop(1);
  Razarava::uploadToGPU(style.outline);
  _stylePanel.bind(style);
  _ui->addChild(bRenderStylePanel);

  bPenToggle = createAsset("BPenToggle");
  reportsOwnPresses(*bPenToggle);
  bPenToggle->setAlpha(0.5);
  // The editor's cursors, its recogniser and its empty stroke record; it starts on the pen.
  _canvasEditor = std::make_unique<CanvasEditor>(static_cast<CanvasHost&>(*this), *_dizor, *_canvas,
                                                 *this, *bPenToggle, *_ui, *_toolTipModule);
  _ui->addChild(bPenToggle);

  // Undo and redo, beside the toggle; dimmed while there is nothing to undo or redo.
  bUndoRedo = createAsset("BUndoRedo");
  bUndoRedo->setMouseEnabled(false);
  _bUndo = &part(*bUndoRedo, "b_undo");
  _bRedo = &part(*bUndoRedo, "b_redo");
  _bCompare = &part(*bUndoRedo, "b_compare");
  reportsOwnPresses(*_bUndo);
  reportsOwnPresses(*_bRedo);
  reportsOwnPresses(*_bCompare);
  _bCompare->addEventListener(Event::MOUSE_DOWN, [this](Event& e) {
    e.stopPropagation();
    startCompare(CompareHold::Press);
  });
  _bUndo->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickUndo(e); });
  _bRedo->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickRedo(e); });
  _ui->addChild(bUndoRedo);
  _canvasEditor->transformGesture().onTap = [this](int fingers) { onMultiFingerTap(fingers); };
  _stageListeners.push_back(
      s.addEventListener(Event::ENTER_FRAME, [this](Event&) { placeHistoryControls(); }));
  showHistoryControls();

  // The top-left group, on a background that keeps presses off the canvas.
  _uiTL = std::make_shared<DisplayObjectContainer>();
  _ui->addChild(_uiTL);
  _uiTL->setMouseEnabled(false);
  _bgTL = createAsset("BgTL");
  reportsOwnPresses(*_bgTL);
  Razarava::uploadToGPU(_bgTL.get());
  _bgTL->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { stopEventPropagation(e); });
  _uiTL->addChild(_bgTL);

  // The border type the first clear steps on from.
  _dizor->boundsType = 1;

  bClear = createAsset("BClear");
  reportsOwnPresses(*bClear);
  bClear->gotoAndStop(1);
  _clearBg = &part(*bClear, "bg");
  _clearBg->gotoAndStop(1);
  bClear->setAlpha(0.5);
  Razarava::uploadToGPU(bClear.get());
  _uiTL->addChild(bClear);

  // The gallery button; the intake takes its presses once the gallery can browse.
  bLoadPhoto = createAsset("BCamRollLoad");
  reportsOwnPresses(*bLoadPhoto);
  bLoadPhoto->gotoAndStop(1);
  Razarava::uploadToGPU(bLoadPhoto.get());
  _uiTL->addChild(bLoadPhoto);
  initGallery();

  bShare = createAsset("BShare");
  reportsOwnPresses(*bShare);
  bShare->setAlpha(0.5);
  bShare->gotoAndStop(1);
  Razarava::uploadToGPU(bShare.get());
  _uiTL->addChild(bShare);
  initShareFlow();

  // The camera button, dimmed where there is no camera.
  bTakePicture = createAsset("BCamUI");
  reportsOwnPresses(*bTakePicture);
  bTakePicture->gotoAndStop(1);
  Razarava::uploadToGPU(bTakePicture.get());
  _uiTL->addChild(bTakePicture);
  initCamera();

  bGenerator = createAsset("BGenerator");
  reportsOwnPresses(*bGenerator);
  Razarava::uploadToGPU(bGenerator.get());
  bGenerator->setAlpha(0.5);
  _ui->addChild(bGenerator);
  bGeneratorPanel = createAsset("BGeneratorPanel");
  bGeneratorPanel->setMouseEnabled(false);
  _generatorPanelBg = &part(*bGeneratorPanel, "bg");
  Razarava::uploadToGPU(_generatorPanelBg);
  _ui->addChild(bGeneratorPanel);

  if (RatePrompt& rate = _services.ratePrompt(); rate.isSupported()) {
    rate.setUp(APP_ID, RATE_TITLE, RATE_MESSAGE);
  }

  // Placed now, and again whenever the stage changes size.
  _stageListeners.push_back(s.addEventListener(Event::RESIZE, [this](Event&) { onResize(); }));
  onResize();

  // Off the screen, ready to slide in.
  bClear->setPosition(-2 * bClear->width(), 160);
  bShare->setX(-2 * bShare->width());
  bLoadPhoto->setPosition(0, -2 * bLoadPhoto->height());
  bTakePicture->setPosition(160, -2 * bTakePicture->height());
  bGenerator->setPosition(fsw + 200, -200);
  bPenToggle->setPosition(fsw + 200, fsh + 200);
  placeHistoryControls();
  bRenderStyles->setPosition(-bRenderStyles->width(), fsh + bRenderStyles->height());
  bRenderStylePanel->setPosition(-bRenderStylePanel->width(), fsh + bRenderStylePanel->height());

  // The title fades in and out; the fade-out's end starts the intro.
  _title = createAsset("Title");
  placeTitle();
  _title->setAlpha(0);
  Razarava::uploadToGPU(_title.get());
  addChild(_title);
  _engine.to(*_title, 6, {{TweenProperty::Alpha, 1}}, {.delay = 0.1, .ease = Ease::QuintOut});
  _engine.to(*_title, 1, {{TweenProperty::Alpha, 0}},
             {.delay = 2, .ease = Ease::QuintIn, .onComplete = [this] { startUIIntro(); }});
}

void Vexelon::placeTitle() {
  const Stage* s = stage();
  if (!_title || s == nullptr) return;
  Razarava::fitIntoRect(*_title, TITLE_FIT * s->stageWidth(), TITLE_FIT * s->stageHeight(), false);
  _title->setPosition((static_cast<int32_t>(fsw - _title->width()) >> 1) + 2,
                      static_cast<int32_t>(fsh - _title->height()) >> 1);
}

void Vexelon::onActivate() {
  if (RatePrompt& rate = _services.ratePrompt(); rate.isSupported()) rate.applicationLaunched();
  onResize();
}

void Vexelon::onDeactivate() {
  // Space's release goes to another window now.
  endCompare(CompareHold::Key);
}

std::shared_ptr<MovieClip> Vexelon::createAsset(std::string_view name) {
  Result<std::shared_ptr<MovieClip>> clip = _assets.create(name);
  if (clip) return std::move(clip).value();
  // Without its artwork a control shows nothing, but the screen works on.
  Console::log(clip.error().message);
  auto empty = std::make_shared<MovieClip>();
  empty->setName(std::string(name));
  return empty;
}

MovieClip& Vexelon::part(MovieClip& parent, std::string_view name) {
  if (auto* found = parent.getChild<MovieClip>(name)) return *found;
  Console::log("the artwork \"" + parent.name() + "\" has no part \"" + std::string(name) + "\"");
  auto empty = std::make_shared<MovieClip>();
  empty->setName(std::string(name));
  parent.addChild(empty);
  return *empty;
}

TextField& Vexelon::textPart(MovieClip& parent, std::string_view name) {
  if (auto* found = parent.getChild<TextField>(name)) return *found;
  Console::log("the artwork \"" + parent.name() + "\" has no text \"" + std::string(name) + "\"");
  auto empty = std::make_shared<TextField>();
  empty->setName(std::string(name));
  parent.addChild(empty);
  return *empty;
}

void Vexelon::reportsOwnPresses(MovieClip& control) {
  control.setMouseEnabled(true);
  control.setMouseChildren(false);
}

TweenId Vexelon::after(double seconds, std::function<void()> callBack) {
  std::erase_if(_calls, [this](TweenId id) { return !_engine.isScheduled(id); });
  const TweenId id = _engine.delayedCall(seconds, std::move(callBack));
  _calls.push_back(id);
  return id;
}

void Vexelon::killTweensInBranch(DisplayObject& node) {
  _engine.killTweensOf(node);
  if (DisplayObjectContainer* c = node.asContainer()) {
    for (const auto& child : c->children()) killTweensInBranch(*child);
  }
}

}  // namespace vexelon
