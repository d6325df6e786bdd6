#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ass/AssetLibrary.h"
#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/raster/ImageLoader.h"
#include "platform/services/Services.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"
#include "ui/CameraPreviewUI.h"
#include "ui/GumCursor.h"
#include "ui/IntroHelperModule.h"
#include "ui/KeyHelpPanel.h"
#include "ui/PenCursor.h"
#include "ui/PhotoPickerUI.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

// The shell's inner state, for tests.
class VexelonTestAccess {
 public:
  explicit VexelonTestAccess(Vexelon& v) : _v(v) {}

  int touchDelay() const { return _v._touchDelay; }
  // What the last preview was drawn with.
  RenderQuality previewQuality() const { return _v._previewQuality; }
  const Random::State& renderRandom() const { return _v._renderRandom; }
  int delayedFuncDelay() const { return _v._delayedFuncDelay; }
  int clearConfirmTimeOut() const { return _v._clearConfirmTimeOut; }
  int uiInited() const { return _v._uiInited; }
  int fcnt() const { return _v._fcnt; }
  double marginX() const { return _v._marginX; }
  double marginY() const { return _v._marginY; }
  double marginExtraX() const { return _v._marginExtraX; }
  double marginExtraY() const { return _v._marginExtraY; }
  DisplayObjectContainer& uiTL() const { return *_v._uiTL; }
  MovieClip& clearBg() const { return *_v._clearBg; }
  MovieClip& errorMessage() const { return *_v._errorMessage; }
  MovieClip* title() const { return _v._title.get(); }
  MovieClip* tutoButton() const { return _v._tutoButton.get(); }
  MovieClip* heartButton() const { return _v._heartButton.get(); }
  MovieClip* supportButton() const { return _v._supportButton.get(); }
  IntroHelperModule* introHelperModule() const { return _v._introHelperModule.get(); }
  DisplayObjectContainer& ui() const { return *_v._ui; }
  KeyHelpPanel* keyHelp() const { return _v._keyHelp.get(); }
  GeneratorPanel& generatorPanel() const { return _v._generatorPanel; }
  MovieClip* warning() const { return _v._warningCameraRollSave.get(); }
  bool errorMessageShown() const { return _v._errorMessage->parent() == &_v; }
  const std::string& errorMessageText() const { return _v._errorMessageText->text(); }
  bool supportMessageVisible() const { return _v._supportMessage->visible(); }
  const BitmapData& original0() const { return _v._original0; }

 private:
  Vexelon& _v;
};

namespace testing {

// Services that record what the shell asks of them; each says it is supported or not as the
// test sets it.
struct RecordingServices : Services {
  struct Rate : RatePrompt {
    bool supported = false;
    std::vector<std::string> calls;
    bool isSupported() const override { return supported; }
    void setUp(const std::string& appId, const std::string& title,
               const std::string& message) override {
      calls.push_back("setUp " + appId + " | " + title + " | " + message);
    }
    void applicationLaunched() override { calls.push_back("launched"); }
    void show(const std::string& title, const std::string& message) override {
      calls.push_back("show " + title + " | " + message);
    }
  };
  struct Share : ShareSheet {
    bool supported = false;
    std::vector<std::string> calls;
    bool isSupported() const override { return supported; }
    void share(const std::string& subject, const std::string& text) override {
      calls.push_back(subject + " | " + text);
    }
  };
  struct Mail : MailComposer {
    bool supported = false;
    std::vector<MailMessage> sent;
    std::vector<std::function<void()>> due;
    bool isSupported() const override { return supported; }
    Status compose(const MailMessage& message) override {
      sent.push_back(message);
      return Ok{};
    }
    // The hand-off of sent[i] ends so, at the next poll.
    void finish(size_t i, Status outcome) {
      due.push_back([this, i, outcome] {
        if (onFinished) onFinished({sent.at(i), outcome, "the hand-off's own words"});
      });
    }
    void poll() override {
      std::vector<std::function<void()>> now;
      now.swap(due);
      for (const auto& event : now) event();
    }
  };

  // Records the calls and keeps every added picture; the test answers with the events it
  // queues (complete, fail, select, cancel, permission), delivered at the next poll.
  struct Gallery : PhotoGallery {
    bool browse = false;
    bool addBitmaps = false;
    bool ownPicker = false;
    std::string status = "granted";
    std::vector<std::string> calls;
    std::vector<std::string> pictures;  // what listPictures gives
    std::vector<BitmapData> added;
    std::vector<std::function<void()>> due;
    bool supportsBrowse() const override { return browse; }
    bool supportsAddBitmap() const override { return addBitmaps; }
    std::string permissionStatus() const override { return status; }
    void requestPermission() override { calls.emplace_back("requestPermission"); }
    void browseForImage(const BrowseOptions& /*options*/) override { calls.emplace_back("browse"); }
    void addBitmap(const BitmapData& picture, const std::string& /*name*/) override {
      added.push_back(picture.clone());
    }
    bool needsOwnPicker() const override { return ownPicker; }
    std::vector<std::string> listPictures(size_t max) const override {
      std::vector<std::string> some = pictures;
      if (some.size() > max) some.resize(max);
      return some;
    }
    void pick(const std::string& path) override { calls.push_back("pick " + path); }
    std::string folder = "/home/someone/Pictures";  // a test's own scratch folder, set by ShellTest
    std::string location() const override { return folder; }
    void poll() override {
      std::vector<std::function<void()>> now;
      now.swap(due);
      for (const auto& event : now) event();
    }

   private:
    GalleryFailure _failure;

   public:
    void complete() {
      due.push_back([this] {
        if (onComplete) onComplete();
      });
    }
    // `why` is what failure() says while the event is delivered.
    void fail(int code, GalleryFailure why = {}) {
      due.push_back([this, code, why] {
        _failure = why;
        if (onError) onError(code);
        _failure = {};
      });
    }
    GalleryFailure failure() const override { return _failure; }
    std::string savedFolder() const override { return savedIn; }
    std::string savedIn;  // what savedFolder() says
    void select(std::shared_ptr<MediaHandle> media) {
      due.push_back([this, media] {
        if (onSelect) onSelect(media);
      });
    }
    void cancel() {
      due.push_back([this] {
        if (onCancel) onCancel();
      });
    }
    void answerPermission(const std::string& answer) {
      due.push_back([this, answer] {
        if (onPermissionStatus) onPermissionStatus(answer);
      });
    }
  };

  // Records the calls; the test answers with the events it queues, delivered at the next poll.
  struct Camera : CameraCapture {
    bool supported = false;
    std::string status = "granted";
    std::vector<std::string> calls;
    std::optional<BitmapData> frame;  // what grabFrame() gives once
    std::vector<std::function<void()>> due;
    bool isSupported() const override { return supported; }
    std::string permissionStatus() const override { return status; }
    void requestPermission() override { calls.emplace_back("requestPermission"); }
    void launch(const std::string& mediaType) override { calls.push_back("launch " + mediaType); }
    const BitmapData* grabFrame() override {
      if (!frame) return nullptr;
      _shown = std::move(*frame);
      frame.reset();
      return &_shown;
    }
    void capture() override { calls.emplace_back("capture"); }
    void cancel() override { calls.emplace_back("cancel"); }
    void poll() override {
      std::vector<std::function<void()>> now;
      now.swap(due);
      for (const auto& event : now) event();
    }

   private:
    BitmapData _shown;
  };

  RatePrompt& ratePrompt() override { return rate; }
  ShareSheet& shareSheet() override { return share; }
  MailComposer& mailComposer() override { return mail; }
  PhotoGallery& photoGallery() override { return realGallery != nullptr ? *realGallery : gallery; }
  CameraCapture& cameraCapture() override { return camera; }
  std::string documentsFolder() override { return documents; }

  Rate rate;
  Share share;
  Mail mail;
  Gallery gallery;
  Camera camera;
  std::string documents;  // the test's scratch folder, set by ShellTest
  // A real gallery in place of the recording one, when a test sets it.
  PhotoGallery* realGallery = nullptr;
};

// The whole shell on a stage, headless, run one frame at a time on a virtual clock.
class ShellTest : public ScratchDirTest {
 protected:
  static constexpr int TITLE_FRAMES = 192;       // the title fades out by 3 s
  static constexpr int INTERACTIVE_FRAME = 256;  // the slide-in ends 1 s later

  void TearDown() override {
    _app.reset();
    _stage.reset();
    ScratchDirTest::TearDown();
  }

  // Writes a setting before the launch reads it.
  void storeSetting(const std::function<void(SettingsStore&)>& write) {
    Result<SettingsStore> store = SettingsStore::open(Vexelon::COOKIE_NAME);
    ASSERT_TRUE(store.ok());
    write(*store);
    ASSERT_TRUE(store->flush().ok());
  }

  void launch(int w = 640, int h = 480) {
    _services.documents = (_dir / "Documents").string();
    _services.gallery.folder = (_dir / "Pictures").string();
    _stage = std::make_unique<Stage>(w, h);
    Result<SettingsStore> store = SettingsStore::open(Vexelon::COOKIE_NAME);
    ASSERT_TRUE(store.ok()) << store.error().message;
    _app = std::make_shared<Vexelon>(_engine, _assets, _services, std::move(store).value());
    // Renders take no time on the test's clock: every stroke is followed, whatever the machine.
    _app->liveStroke().setClock([] { return 0.0; });
    _stage->addChild(_app);
    _frame = 0;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      _services.photoGallery().poll();
      _services.camera.poll();
      _services.mail.poll();
      _engine.advance(1.0 / Vexelon::FPS);
      _stage->tick();
      ++_frame;
    }
  }
  void runTo(int frame) { frames(frame - _frame); }

  // Launches, waits for the start screen and takes in a photo; returns once the editor's
  // delayed switch to state 0 has passed.
  void launchEditor(int w = 640, int h = 480) {
    launch(w, h);
    runTo(INTERACTIVE_FRAME);
    takePhoto();
    frames(48);
  }

  void takePhoto() {
    BitmapData photo = makePicture(320, 240, false, 0xFF406080);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) photo.setPixel(x, y, static_cast<uint32_t>(x * 0x10101 + y));
    }
    const Status taken = _app->takePhoto(std::move(photo));
    ASSERT_TRUE(taken.ok()) << taken.error().message;
  }

  // A stage point where a press reaches `control` itself: its middle if that will do, else
  // the first of a grid over its box.
  std::optional<Point> pointOn(DisplayObject& control) {
    const Bounds b = control.getBounds(_stage.get());
    const auto reaches = [&](double fx, double fy) -> std::optional<Point> {
      const Point p{b.x + b.width * fx, b.y + b.height * fy};
      if (&_stage->pressTargetAt(p.x, p.y) == &control) return p;
      return std::nullopt;
    };
    if (auto p = reaches(0.5, 0.5)) return p;
    constexpr int GRID = 16;
    for (int j = 1; j < GRID; ++j) {
      for (int i = 1; i < GRID; ++i) {
        if (auto p = reaches(static_cast<double>(i) / GRID, static_cast<double>(j) / GRID)) {
          return p;
        }
      }
    }
    return std::nullopt;
  }

  void press(DisplayObject& control) {
    const std::optional<Point> p = pointOn(control);
    ASSERT_TRUE(p.has_value()) << "no press reaches " << control.name();
    _stage->pointerDown(p->x, p->y);
  }
  void click(DisplayObject& control) {
    const std::optional<Point> p = pointOn(control);
    ASSERT_TRUE(p.has_value()) << "no press reaches " << control.name();
    _stage->pointerDown(p->x, p->y);
    _stage->pointerUp(p->x, p->y);
  }
  // A press and release on the bare canvas, at the screen's centre.
  void tapCanvas() {
    const double x = _stage->stageWidth() / 2.0;
    const double y = _stage->stageHeight() / 2.0;
    ASSERT_EQ(&_stage->pressTargetAt(x, y), _stage.get());
    _stage->pointerDown(x, y);
    _stage->pointerUp(x, y);
  }

  // The tooltip banner's text and style once it is on display.
  std::string tooltipText() const {
    const auto* tf = _app->toolTipModule().asset().getChild<TextField>("tf");
    return tf != nullptr ? tf->text() : std::string();
  }
  int tooltipStyle() const { return _app->toolTipModule().asset().currentFrame(); }
  bool tooltipShown() const {
    return _app->toolTipModule().asset().parent() == &_app->toolTipModule();
  }

  VexelonTestAccess access() const { return VexelonTestAccess(*_app); }
  CanvasEditor& editor() const { return _app->canvasEditor(); }
  const StylePanel::Controls& style() const { return _app->stylePanel().controls(); }

  TweenEngine _engine;
  RecordingServices _services;
  AssetLibrary _assets;
  std::unique_ptr<Stage> _stage;
  std::shared_ptr<Vexelon> _app;
  int _frame = 0;
};

}  // namespace testing
}  // namespace vexelon
