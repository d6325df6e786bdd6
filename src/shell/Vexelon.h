#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/EditHistory.h"
#include "platform/base/Random.h"
#include "platform/base/Result.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/raster/BitmapData.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenId.h"
#include "platform/vector/Rasterizer.h"
#include "project/ProjectFile.h"
#include "shell/CanvasEditor.h"
#include "shell/GalleryErrors.h"
#include "shell/GeneratorPanel.h"
#include "shell/LiveStroke.h"
#include "shell/PhotoIntake.h"
#include "shell/SaveAsFlow.h"
#include "shell/ShareFlow.h"
#include "shell/StylePanel.h"
#include "shell/StyleSnapshot.h"
#include "ui/Dot.h"

namespace vexelon {

class ActivityIndicator;
class AssetLibrary;
class Bitmap;
class Dizor;
class HoverTip;
class IntroHelperModule;
class IntroHost;
class KeyHelpPanel;
class MediaHandle;
class MovieClip;
class PhotoGallery;
class Services;
class SharePanelUI;
class Stage;
class TextField;
class ToolTipModule;
struct GalleryFailure;
struct MailHandOff;
class TransformGestureRecognizer;
class TweenEngine;
struct TransformGestureEvent;

// The keys held with a key that goes down.
struct KeyModifiers {
  bool ctrl = false;
  bool shift = false;
};

// The application shell: the root display container of the single screen. It owns the engine
// (shown as the canvas), every control, the settings store and the frame loop.
//
// Make it with std::make_shared and add it to the stage; it sets itself up once it is there.
// Taking it off the stage ends it: the stage's listeners and the widgets it put on the stage
// go with it.
// The frame driver then runs, every frame: engine.advance(1.0 / FPS), then stage.tick(). The
// tweens move first, so the frame loop (a listener of the stage's frame event) sees the frame
// they produced. The stage, the tween engine, the artwork library and the services must
// outlive the shell.
class Vexelon : public DisplayObjectContainer, private PhotoIntake::Host, private CanvasHost {
 public:
  static constexpr int FPS = 64;
  static constexpr const char* PAUSE_TUTORIAL = "pause_tutorial";
  static constexpr const char* RESUME_TUTORIAL = "resume_tutorial";
  static constexpr const char* COOKIE_NAME = "Vexelon";
  static constexpr const char* COOKIE_TUTORIAL_SEEN = "COOKIE_TUTORIAL_SEEN";
  static constexpr Ease EASE = Ease::CircInOut;

  static constexpr int GENERATOR_TYPE_CANNY_EDGES = 0;
  static constexpr int GENERATOR_TYPE_CANNY_EDGES_SQUARED = 1;
  static constexpr int GENERATOR_TYPE_ISOLINES = 2;
  static constexpr int GENERATOR_TYPE_FRACTAL_DIV = 3;
  static constexpr int GENERATOR_TYPE_THRESHOLD_SCAN = 4;
  static constexpr int GENERATOR_TYPE_COMPOSITION_CIRCLES = 5;
  static constexpr int GENERATOR_TYPE_COMPOSITION_RANDOM = 6;
  static constexpr int GENERATOR_TYPE_COMPOSITION_LINES = 7;
  static constexpr int GENERATOR_TYPE_DENSITY = 8;

  static constexpr int UI_STATE_HIDE_ALL = -1;
  static constexpr int UI_STATE_SHOW_ALL_COLLAPSED = 0;
  static constexpr int UI_STATE_SHOW_RENDERING_STYLE_PANEL = 1;
  static constexpr int UI_STATE_SHOW_GENERATOR_PANEL = 2;
  static constexpr int UI_STATE_FOCUS_PEN_GUM = 3;
  static constexpr int UI_STATE_FOCUS_TL = 4;

  static constexpr uint32_t MAX_SITES = GeneratorCatalogue::SITE_CAP;
  static constexpr double MAX_ZOOM = CanvasEditor::MAX_ZOOM;
  // A pinch may shrink the canvas below its fit down to this share of it, then no further.
  static constexpr double MIN_ZOOM = CanvasEditor::MIN_ZOOM;
  static constexpr int GUM_RADIUS_SQUARED = CanvasEditor::GUM_RADIUS_SQUARED;
  static constexpr int IPHONEX_MARGIN = 64;

  // Settings read from the store, with these defaults when it does not hold them.
  static constexpr const char* SETTING_APP_ID = "app_id";
  static constexpr const char* SETTING_SUPPORT_ADDRESS = "support_address";
  static constexpr const char* SETTING_WEB_PAGE = "web_page";
  static constexpr const char* SETTING_EXPORT_FOLDER = ShareFlow::SETTING_EXPORT_FOLDER;
  // Set once the first start with a photo has said where the tour and the keys are.
  static constexpr const char* SETTING_START_HINT_SHOWN = "start_hint_shown";
  static constexpr const char* START_HINT = "F1 OR ? : THE KEYS\nTOUR : START WITH NO PHOTO";
  static constexpr const char* DEFAULT_APP_ID = "app.vexelon.Vexelon";
  static constexpr const char* DEFAULT_SUPPORT_ADDRESS = "support@vexelon.app";
  static constexpr const char* DEFAULT_WEB_PAGE = "https://vexelon.app";

  static constexpr const char* RATE_TITLE = "Rate Vexelon!";
  static constexpr const char* RATE_MESSAGE =
      "If you like Vexelon, please help its independent development by rating it!";

  // Every artwork the shell builds its screen from.
  static constexpr std::string_view ARTWORK[] = {
      "Title",      "BGenerator",   "BGeneratorPanel", "BRenderStyles", "BRenderStylePanel",
      "BPenToggle", "BgTL",         "BClear",          "BCamRollLoad",  "BCamUI",
      "BShare",     "TutoButton",   "ShareAppButton",  "SupportButton", "ToolTip",
      "OKSign",     "ErrorMessage", "IntroHelper",     "Zone",          "Clock",
      "SharePanel", "BUndoRedo"};

  // The one application object, set first thing by the constructor.
  static Vexelon* instance;
  // The full-screen size as last read by onResize.
  static double fsw;
  static double fsh;
  // Original photo size ÷ screen-size picture.
  static double scaleToOriginal;
  // Frames left of the blinking "saved" sign; −1 when idle.
  static int bitmapAddedToGalleryConfirmTimeOut;
  // The store identifier handed to the rate prompt.
  static std::string APP_ID;

  Vexelon(TweenEngine& engine, AssetLibrary& assets, Services& services, SettingsStore store);
  ~Vexelon() override;

  // Loads every artwork the shell needs, so that a missing or broken file is reported before
  // the screen is built. (The shell itself carries on without a broken part, logging it.)
  static Status checkArtwork(AssetLibrary& assets);

  // The picture turned upright from its EXIF orientation code (1–8; anything else is taken
  // as stored), drawn pixel for pixel into a new opaque picture: w × h, or h × w for the
  // codes that swap the axes (5–8). w and h under 1 write a line to the debug log and give
  // an error.
  static Result<BitmapData> getFormattedOriginalBmd(const BitmapData& input, int w, int h,
                                                    int orientation);
  // The same, taking the picture over: turned in place unless the axes swap, so that the photo
  // is not held twice.
  static Result<BitmapData> getFormattedOriginalBmd(BitmapData&& input, int orientation);

  // Takes in an upright photo: fits it to the screen, keeps it as the original and restarts the
  // editor on it. On failure nothing changes.
  Status takePhoto(BitmapData photo);
  // The same on a screen of that size rather than the window's.
  Status takePhotoAt(BitmapData photo, int screenWidth, int screenHeight);

  // --- photo acquisition ---
  // The EXIF block is looked for once this many bytes of a streamed photo have arrived.
  static constexpr size_t EXIF_THRESHOLD = PhotoIntake::EXIF_THRESHOLD;
  static constexpr const char* PHOTO_ACCESS_ALERT = PhotoIntake::PHOTO_ACCESS_ALERT;
  static constexpr const char* NO_CAMERA_ALERT = PhotoIntake::NO_CAMERA_ALERT;
  // A control that can do nothing here: half seen, and a tap on it does nothing.
  static constexpr double DIMMED_ALPHA = 0.5;
  static constexpr const char* NOT_ENOUGH_SPACE =
      "Not enough space to save picture,\n( If this problem persists, please delete / reinstall "
      "Vexelon and reboot device )";
  static constexpr const char* BUG_REPORT_SUBJECT = "Vexelon bug Report";
  // The desktop's words for a failed save, the folder after them.
  static constexpr const char* SAVE_WARNING_TEXT = "Vexelon could not write the picture in ";
  static constexpr const char* NO_DISK_SPACE = "NOT ENOUGH DISK SPACE TO SAVE THE PICTURE IN ";
  // The banner's words for a full-size picture that could not be made, the reason after them.
  static constexpr const char* FINAL_RENDER_FAILED =
      "THE PICTURE COULD NOT BE MADE AT FULL SIZE:\n";
  // The banner's words for a "Save as…" that wrote nothing, the reason after them, and the
  // notice's for one that did, the file after them.
  static constexpr const char* SAVE_AS_FAILED = "THE PICTURE COULD NOT BE SAVED:\n";
  static constexpr const char* SAVED_AS = "SAVED AS";
  static constexpr const char* PROJECT_SAVE_FAILED = "THE PROJECT COULD NOT BE SAVED:\n";
  static constexpr const char* PROJECT_SAVED_AS = "PROJECT SAVED AS";
  // Saves the work as a project: the first time for a photo through the save chooser, then to
  // the same file. Nothing without a photo, or while a save is under way.
  void saveProject();
  static constexpr const char* PHOTO_NOT_READ = PhotoIntake::PHOTO_NOT_READ;
  static constexpr double WARNING_SECONDS = 5;
  static constexpr double ERROR_MESSAGE_SECONDS = 10;
  // A photo that arrived from the gallery or the camera: read, turned upright, taken in.
  void onMediaSelected(std::shared_ptr<MediaHandle> media);
  // A photo file named by the user outside the app (the command line, a drop on the window):
  // it comes in through the gallery like a pick.
  void openPhotoFile(const std::string& path);
  // Whether a photo is being read, or a picker or the camera is open or about to open.
  bool acquiring() const;
  // The wheel, at a stage position: true when a screen of the app's own took it (the picker
  // scrolls), false when it is the canvas's.
  bool onWheel(double x, double y, double dy);

  // --- start-up ---
  void startUIIntro();
  void startFirstUserInteraction();
  void startTutorial();
  void removeTuto();
  void removeTutoButton();
  void removeShareAppButton();
  void removeSupportButton();
  void restartUI();
  virtual void onActivate();
  virtual void onDeactivate();

  // --- frame loop ---
  // Runs callBack from the frame loop 4 frames from now, in place of whatever was waiting.
  void delayFunc(std::function<void()> callBack);
  void clearDelayedFunc();

  // --- layout ---
  void onResize();
  void layoutIntroButtons();

  // --- interface states and panels ---
  // How long a panel or control takes to slide in or out.
  static constexpr double PANEL_MOVE_SECONDS = 0.5;
  // Frames during which presses are refused after an accepted one.
  static constexpr int TOUCH_DELAY_FRAMES = 8;
  // The first photo brings in every control this long after it was taken in.
  static constexpr double SHOW_ALL_AFTER_FIRST_PHOTO = 0.75;
  void setUIState(int state);
  void setUIStateShowAll();
  // 1: the press is accepted; 0: refused. Either way it travels no further.
  int canClick(Event& e);
  void stopEventPropagation(Event& e);
  void startLoadCaptureImageButtonsYoyo();
  void stopLoadCaptureImageButtonsYoyo();
  void clearButtonBgPlay();
  void clearButtonBgStop();
  void resetClearConfirmState();
  void render();

  // --- touch editing ---
  void triangulizeAndRender();
  void resetCanvasTransform();
  void showPen();
  void stopPenGumIconAnimationLoop();
  void stepShowPen();
  void stepShowGum();
  // Records the picture pixel under a stage position in the stroke, with its feedback.
  void storeMouseDot(int ox, int oy);
  void clearMouseRecord();

  // --- generator selection ---
  void displayGeneratorSettings();
  void resetGeneratorSettings();

  // --- share flow ---
  static constexpr int GALLERY_CONFIRM_FRAMES = ShareFlow::GALLERY_CONFIRM_FRAMES;
  // Adds the picture to the gallery; its answer comes through the gallery's events.
  virtual void saveBitmapDataToGallery(const BitmapData& bitmapData, PhotoGallery& cameraRoll);
  // Renders the full-size picture into dst when the last one is out of date.
  Status finalRender(BitmapData& dst);
  // Exists once the shell is on the stage.
  SharePanelUI& sharePanelUI() const { return _shareFlow.panel(); }
  // The share flow's own state: the panel, the full-size picture, the saved sign.
  ShareFlow& shareFlow() { return _shareFlow; }
  SaveAsFlow& saveAsFlow() { return _saveAs; }
  // The work in the editor as a project: the photo's file as read (the picture itself as a PNG
  // when it came as one), the artwork on the screen the photo was fitted to, the generator
  // panel's settings, the style and a preview of the picture shown. Fails without a photo.
  Result<ProjectFile> currentProject() const;
  // A project's upright photo taken in on the project's own screen, and its work put back: the
  // same triangles, style and generator settings whatever the window's size. Fails, changing
  // nothing, when the photo does not fill the picture the project was made on.
  Status takeProject(BitmapData photo, const ProjectFile& project);
  // The picture that follows a stroke before its release, and the clock its renders are timed by.
  LiveStroke& liveStroke() { return _liveStroke; }

  // --- keyboard ---
  // A key going down, by its readable name ("G", "Escape", "Right", "F1"): a press on the
  // control it stands for, through the same guards as a press with the finger. Unknown names
  // do nothing.
  void onKey(const std::string& keyName, KeyModifiers modifiers = {});
  // A key going up: ends what holding it does.
  void onKeyUp(const std::string& keyName);
  // The keys and what they do, one per line, as the help shows them.
  static const char* const KEY_HELP;

  // --- history ---
  // Undo and redo of every change of the artwork, per photo, within this many bytes of steps.
  static constexpr size_t HISTORY_BYTES = size_t{64} << 20;
  const EditHistory<StyleSnapshot>& history() const { return _history; }
  // The undo and redo controls, beside the pen / gum toggle; they exist once the shell is on the
  // stage.
  std::shared_ptr<MovieClip> bUndoRedo;
  MovieClip& undoButton() const { return *_bUndo; }
  MovieClip& redoButton() const { return *_bRedo; }
  // Held down (or Space held), it shows the photo in place of the art.
  MovieClip& compareButton() const { return *_bCompare; }
  bool comparing() const { return _comparing != CompareHold::None; }

  // --- view ---
  // The picture fitted to the screen again (zoom 1, centred): a double click on it, or 0.
  static constexpr int DOUBLE_CLICK_FRAMES = 26;
  static constexpr double DOUBLE_CLICK_DISTANCE = 8;

  // These three exist once the shell is on the stage.
  Dizor& dizor() const { return *_dizor; }
  // The canvas: the engine's on-screen picture as a display object.
  Bitmap& canvas() const { return *_canvas; }
  ToolTipModule& toolTipModule() const { return *_toolTipModule; }
  // The two-finger recogniser over the whole stage. Feed it every finger (the primary one
  // included, after the stage has had its press or release), the wheel and the panning drags.
  TransformGestureRecognizer& transformGesture() const { return _canvasEditor->transformGesture(); }
  // Pen, gum, taps and the canvas's pan and zoom; exists once the shell is on the stage.
  CanvasEditor& canvasEditor() const { return *_canvasEditor; }
  // The gallery, the camera and the photo's reading.
  PhotoIntake& photoIntake() const { return *_photoIntake; }
  int uiState() const { return _uiState; }

  SettingsStore cookie;

  std::shared_ptr<MovieClip> bShare;
  std::shared_ptr<MovieClip> bPenToggle;
  std::shared_ptr<MovieClip> bRenderStyles;
  std::shared_ptr<MovieClip> bRenderStylePanel;
  std::shared_ptr<MovieClip> bClear;
  std::shared_ptr<MovieClip> bGeneratorPanel;
  std::shared_ptr<MovieClip> bGenerator;
  std::shared_ptr<MovieClip> bTakePicture;
  std::shared_ptr<MovieClip> bLoadPhoto;
  // Over everything, and over the canvas only.
  std::shared_ptr<ActivityIndicator> activityIndicator;
  std::shared_ptr<ActivityIndicator> activityIndicator0;

  // The style in effect, as the PDF export's mail names it.
  const std::string& renderStyleName() const { return _stylePanel.renderStyleName(); }
  int renderMixMod() const { return _stylePanel.state().renderMixMod; }
  int renderOutlineMod() const { return _stylePanel.state().renderOutlineMod; }
  // The chosen style and modifiers, and the panel's controls.
  StylePanel& stylePanel() { return _stylePanel; }
  const StylePanel& stylePanel() const { return _stylePanel; }

 protected:
  TweenEngine& tweens() const { return _engine; }

 private:
  friend class VexelonTestAccess;

  // The six controls the interface states move, in the order they move.
  enum class Slot { GeneratorPanel, Generator, StylePanel, StyleButton, PenToggle, TopLeft };

  // construction and set-up
  void onStage();
  void leaveStage();
  void init();
  std::shared_ptr<MovieClip> createAsset(std::string_view name);
  MovieClip& part(MovieClip& parent, std::string_view name);
  TextField& textPart(MovieClip& parent, std::string_view name);
  void reportsOwnPresses(MovieClip& control);
  void placeTitle();
  TweenId after(double seconds, std::function<void()> callBack);
  void killTweensInBranch(DisplayObject& node);

  // frame loop
  void oef();
  void storeDelayedFunc(std::function<void()> callBack, int frames);

  // layout
  DisplayObject& slotObject(Slot slot) const;
  static bool shows(int state, Slot slot);
  Point shownPosition(Slot slot) const;
  Point hiddenPosition(Slot slot) const;

  // interface states and panels
  void moveSlot(Slot slot, bool shown);
  void onClickShowGeneratorPanel(Event& e);
  void onClickShowRenderStylePanel(Event& e);
  void onClickClear(Event& e);
  void onClickNextRenderMode(Event& e);
  void onClickPrevRenderMode(Event& e);
  void onClickRenderMixMod(Event& e);
  void onClickRenderOutlineMod(Event& e);
  void showChangeRenderActivity();
  void onDelayedChangeRenderMode();
  void onDelayedRenderMixMod();
  void onDelayedRenderOutlineMod();
  bool busy() const override;

  // start screen
  // Without onClick the button is dimmed and does nothing.
  std::shared_ptr<MovieClip> addIntroButton(std::string_view asset, double fadeDelay,
                                            void (Vexelon::*onClick)());
  void removeIntroButton(std::shared_ptr<MovieClip>& button);
  void startTutorialBeforeFirstPhoto();
  void onClickTutoButton();
  void onClickHeartButton();
  void onClickSupport();

  // touch editing
  void onMouseDown(Event& e);
  void onMouseUp(Event& e);
  void onClickPenToggle(Event& e);
  void onTransformGestureBegan(const TransformGestureEvent& e);
  void onTransformGestureChanged(const TransformGestureEvent& e);
  void onTransformGestureEnded(const TransformGestureEvent& e);
  // what the canvas editor asks of the shell
  bool ignoresRelease() const override;
  bool closesPanel() override;
  void strokeBegins() override;
  void commitStroke(int frames) override;
  void strokeMoved(const std::vector<Dot>& trail, bool gum) override;
  void strokeDropped() override;
  bool canvasCovered() const override;
  bool acceptsClick(Event& e) override;
  double screenWidth() const override { return fsw; }
  double screenHeight() const override { return fsh; }

  // history
  // After a change of the artwork or the style has been rendered: one step of the history.
  void recordStep();
  void onClickUndo(Event& e);
  void onClickRedo(Event& e);
  void stepHistory(bool back);
  void showHistoryControls();
  // Keeps the two controls beside the pen / gum toggle, wherever it moves.
  void placeHistoryControls();
  void onMultiFingerTap(int fingers);
  // Held by the key or by a press; only its own release ends it.
  enum class CompareHold { None, Key, Press };
  void startCompare(CompareHold by);
  void endCompare(CompareHold by);
  // A press on the canvas close in time and place to the last one: it fits the picture instead,
  // and what the first click drew goes again. True when it was one.
  bool doubleClick(Event& e);
  void zoomByKey(double steps);
  StyleSnapshot styleSnapshot() const;
  // The preview, drawn with the random numbers noted for the history.
  void renderPreview();

  // generator selection
  void setupGeneratorButton(MovieClip& target);
  void onClickGenerator(Event& e);
  void onDelayGenerator();

  // what the shell says about its wordless controls
  void initHoverTips();
  void showStartHint();
  std::string controlName(const DisplayObject& control) const;

  // keyboard
  void pressByKey(DisplayObject& control);
  void closePanelByKey();
  void showKeyHelp();
  void closeKeyHelp();

  // photo acquisition
  void initGallery();
  void initCamera();
  void showWarning(const std::string& text);
  void removeWarning();
  // invitesReport: the banner offers a problem report (a fault of ours, not of the file's).
  void showErrorMessage(const std::string& text, bool invitesReport = true);
  // A gallery error that is not about reading a photo: by code, or the save that failed.
  void showGalleryError(int code, const GalleryFailure& failure) override;
  void showSaveError(int code, const GalleryFailure& failure);
  void onClickErrorMessage(Event& e);
  void removeErrorMessage();
  void assertFullScreen();

  // what the photo intake asks of the shell
  Status takeUprightPhoto(BitmapData photo) override;
  Status takeUprightProject(BitmapData photo, const ProjectFile& project,
                            const std::string& file) override;
  bool readyForPhoto() const override;
  bool shareOpen() const override;
  std::shared_ptr<MovieClip> createScreen(std::string_view asset) override;
  DisplayObjectContainer& screenParent() override;
  void pauseTutorial() override;
  void resumeTutorial() override;
  void showActivity() override;
  void hideActivity() override;
  void keepFullScreen() override;
  void screenOpening() override;
  void screenCancelled() override;
  void showAlert(const std::string& text) override;
  void showBanner(const std::string& text, bool invitesReport) override;

  // share flow
  void initShareFlow();
  void startSaveAs();
  // Once a frame: the save chooser's answer and the write it started.
  void stepSaveAs();
  SaveAsFlow::Art saveAsArt();
  void onClickShare(Event& e);
  void onDelayedClickShare();
  void onSharePanelIntroComplete();
  void onSharePanelClosed(Event& e);
  // The share flow is over, the panel closed or never opened: back to the editor's controls.
  void endSharing();
  void onBitmapDataAddedToGallery();
  void exportPDF(const BitmapData& bitmapData);
  // From the press on the share button until the panel is closed again.
  bool sharing() const { return _shareFlow.sharing(); }
  void onMailHandOffFinished(const MailHandOff& handOff);
  // The folder as the user knows it, short enough for a tooltip's line.
  static std::string shortFolderName(std::string folder) {
    return ShareFlow::shortFolderName(std::move(folder));
  }

  TweenEngine& _engine;
  AssetLibrary& _assets;
  Services& _services;
  std::string _supportAddress;
  std::string _webPage;
  ListenerId _addedListener = 0;
  std::vector<ListenerId> _stageListeners;
  // Delayed calls that call back into the shell; cancelled when it goes away.
  std::vector<TweenId> _calls;

  // Engine and pictures.
  std::shared_ptr<Dizor> _dizor;
  std::shared_ptr<Bitmap> _canvas;
  RenderQuality _previewQuality = RenderQuality::High;
  BitmapData _original0;
  // Where the photo's project was saved last; empty until then.
  std::string _projectPath;
  // The screen the photo was fitted to when it came in, which its sites belong to.
  int _photoScreenWidth = 0;
  int _photoScreenHeight = 0;

  GeneratorPanel _generatorPanel;

  int _touchDelay = 0;
  int _uiInited = 0;

  std::shared_ptr<ToolTipModule> _toolTipModule;
  std::shared_ptr<MovieClip> _tutoButton;
  int _uiState = 0;
  std::shared_ptr<DisplayObjectContainer> _ui;
  std::shared_ptr<DisplayObjectContainer> _uiTL;
  std::shared_ptr<MovieClip> _bgTL;
  std::shared_ptr<MovieClip> _errorMessage;
  std::shared_ptr<IntroHelperModule> _introHelperModule;
  // What the introduction sees of the shell.
  std::unique_ptr<IntroHost> _introHost;
  std::shared_ptr<MovieClip> _title;
  std::shared_ptr<MovieClip> _heartButton;
  std::shared_ptr<MovieClip> _supportButton;
  std::shared_ptr<MovieClip> _warningCameraRollSave;
  // The warning's timed removal.
  TweenId _warningRemoval = 0;
  int _clearConfirmTimeOut = 0;

  // Named children the shell works with.
  MovieClip* _clearBg = nullptr;
  MovieClip* _generatorPanelBg = nullptr;
  MovieClip* _renderStylePanelBg = nullptr;

  StylePanel _stylePanel;
  ShareFlow _shareFlow;
  SaveAsFlow _saveAs;
  LiveStroke _liveStroke;

  std::unique_ptr<CanvasEditor> _canvasEditor;

  EditHistory<StyleSnapshot> _history{HISTORY_BYTES};
  // Where the random numbers stood when the last preview began.
  Random::State _renderRandom;
  MovieClip* _bUndo = nullptr;
  MovieClip* _bRedo = nullptr;
  MovieClip* _bCompare = nullptr;
  CompareHold _comparing = CompareHold::None;
  // A stroke's triangulation and render wait in the delayed slot.
  bool _strokeCommitPending = false;
  // The last press on the canvas: its frame (−1: none), its place, the steps made before it.
  int _lastCanvasPressFrame = -1;
  double _lastCanvasPressX = 0;
  double _lastCanvasPressY = 0;
  size_t _stepsBeforeLastPress = 0;

  // The keyboard's help, while it is shown.
  std::shared_ptr<KeyHelpPanel> _keyHelp;
  // Names the control the mouse rests on.
  std::unique_ptr<HoverTip> _hoverTip;

  // Layout.
  int _fsw0 = 0;
  int _fsh0 = 0;
  double _marginX = 0;
  double _marginY = 0;
  double _marginExtraX = 0;
  double _marginExtraY = 0;

  // Photo acquisition.
  std::unique_ptr<PhotoIntake> _photoIntake;
  // Routes the gallery's errors to the photo flow and the share flow.
  GalleryErrors _galleryErrors;
  TextField* _errorMessageText = nullptr;
  DisplayObject* _supportMessage = nullptr;

  // Frame loop.
  std::function<void()> _delayedFunc;
  int _delayedFuncDelay = 0;
  uint32_t _numSites0 = 0;
  int _fcnt = 0;
};

}  // namespace vexelon
