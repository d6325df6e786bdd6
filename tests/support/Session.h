#pragma once

// The parts of a played session, shared by the files that play its families of actions.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Result.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "platform/raster/BitmapData.h"
#include "shell/Vexelon.h"
#include "support/EnvOverride.h"
#include "support/SessionDriver.h"
#include "support/ShellHarness.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEXELON_SESSION_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXELON_SESSION_ASAN 1
#endif
#endif

namespace vexelon::testing::session {

constexpr size_t STREAM_CHUNK = 256 << 10;
// How long a photo may take to be taken in, in frames and in milliseconds of decoding.
constexpr int READ_LIMIT_FRAMES = 64;
constexpr int READ_LIMIT_MS = 60000;
constexpr int64_t FIRST_FINGER = 1;
constexpr int64_t SECOND_FINGER = 2;
constexpr int RECENT = 20;
// Long enough for any delay of the shell (the clear's 256-frame arming is the longest); a
// shell still busy after this is stuck.
constexpr int IDLE_LIMIT_FRAMES = 1200;
// A frame more than the shell's own counts, to be past them.
constexpr int PANEL_MOVE_FRAMES = static_cast<int>(Vexelon::PANEL_MOVE_SECONDS * Vexelon::FPS) + 1;
constexpr int TOUCH_DELAY_FRAMES = Vexelon::TOUCH_DELAY_FRAMES + 1;
constexpr int TITLE_DONE_FRAME = 256;
constexpr int FIRST_PHOTO_SHOW_ALL_FRAMES =
    static_cast<int>(Vexelon::SHOW_ALL_AFTER_FIRST_PHOTO * Vexelon::FPS);
// A generator run may end a little over the cap: the thinning keeps just under it and the
// border sites it dropped come back, at most eight.
constexpr size_t GENERATED_SITES_LIMIT = Vexelon::MAX_SITES + 8;
#ifdef VEXELON_SESSION_ASAN
constexpr bool ADDRESS_SANITIZED = true;
#else
constexpr bool ADDRESS_SANITIZED = false;
#endif

constexpr const char* KEYS[] = {"G",      "S",  "P", "C", "Right",    "Left", "M",      "O",
                                "Escape", "F1", "?", "1", "2",        "3",    "4",      "5",
                                "6",      "7",  "8", "9", "Keypad 9", "Q",    "Return", ""};

constexpr const char* ACTION_NAMES[] = {
    "load photo", "generator", "stroke",     "tap",         "gum stroke", "pen toggle", "pinch",
    "wheel",      "pan",       "style next", "style prev",  "mix",        "outline",    "clear",
    "open share", "save",      "pdf export", "close panel", "key",        "undo",       "redo"};
static_assert(std::size(ACTION_NAMES) == SESSION_ACTION_KINDS);

struct NamedPhoto {
  std::string name;
  BitmapData picture;
  std::vector<uint8_t> file;  // what the gallery hands over
};

// Decoded once per process, through the app's own reader, and handed out as copies.
Result<const std::vector<NamedPhoto>*> realPhotos();

// SplitMix64: small, and the same numbers from the same seed on every platform and library.
class Dice {
 public:
  explicit Dice(uint64_t seed) : _state(seed) {}
  uint64_t next() {
    uint64_t z = (_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // lo to hi, both included.
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }

 private:
  uint64_t _state;
};

// A small picture of one of a few kinds, some of them too thin to fit any screen.
BitmapData syntheticPhoto(Dice& dice, std::string& what);

std::string pointText(const Point& p);

int64_t residentKiB();
int64_t peakResidentKiB();

class Session {
 public:
  explicit Session(const SessionOptions& options) : _options(options), _dice(options.seed) {}
  SessionReport run();

 private:
  // set-up
  bool launch();
  void tearDown();

  // the clock
  void frames(int n);
  bool idle() const;
  bool waitIdle();

  // fingers and presses
  TransformGestureRecognizer& gesture() const { return _app->transformGesture(); }
  void down(const Point& p);
  void move(const Point& p);
  void up(const Point& p);
  std::optional<Point> pointOn(DisplayObject& control) const;
  bool click(DisplayObject& control);
  Point canvasPoint(double anywhere = 0.1);
  std::optional<Point> bareCanvasPoint();
  bool panelShown() const;
  bool collapse();
  bool openPanel(int state);

  // actions
  SessionAction choose();
  bool play(SessionAction action, std::string& what);
  bool loadPhotoAction(std::string& what);
  // Through the load button and the gallery, as a user picks a photo: true when it was taken in.
  bool loadPhoto(std::vector<uint8_t> file);
  bool generatorAction(std::string& what);
  void strokeAction(std::string& what, int minMoves, int maxMoves);
  void tapAction(std::string& what);
  bool gumStrokeAction(std::string& what);
  bool penToggleAction(std::string& what);
  void pinchAction(std::string& what);
  void wheelAction(std::string& what);
  void panAction(std::string& what);
  bool styleAction(SessionAction action, std::string& what);
  bool clearAction(std::string& what);
  bool openShareAction(std::string& what);
  bool saveAction(std::string& what);
  bool exportPdfAction(std::string& what);
  void closePanelAction(std::string& what);
  void keyAction(std::string& what);
  bool historyAction(bool back, std::string& what);

  // The history's rules: an undo gives back the picture before the step, a redo the step's.
  using Picture = std::vector<uint32_t>;
  // The preview of the engine as it is, drawn as the shell last drew it, without the markers a
  // press or the pen / gum toggle leaves over the canvas.
  Picture cleanPicture() const;
  std::optional<std::string> followHistory(SessionAction action, bool acted, bool settled);
  struct StepPictures {
    std::optional<Picture> before;
    std::optional<Picture> after;
  };
  // The history's steps from the oldest kept, as the session saw them made.
  std::vector<StepPictures> _steps;
  size_t _stepsBase = 0;
  size_t _stepsAt = 0;
  size_t _stepsMade = 0;
  uint64_t _historyResets = 0;
  std::optional<Picture> _clean;

  // memory
  int64_t sampleMemory();
  std::string _heapText;
  int64_t _heapKiB = 0;

  // A zoom step is tested against the limits before it is taken, so one step may pass them
  // and none goes further. `before` is the zoom before the step; it becomes the zoom after.
  void zoomStepped(double& before, double mostStep);

  // checks
  std::optional<std::string> checkStore(size_t maxSites) const;
  std::optional<std::string> checkShell(bool settled) const;
  void fail(const std::string& what);
  void remember(const std::string& line);
  std::string recentText() const;

  VexelonTestAccess access() const { return VexelonTestAccess(*_app); }
  CanvasEditor& editor() const { return _app->canvasEditor(); }
  const StylePanel::Controls& style() const { return _app->stylePanel().controls(); }

  SessionOptions _options;
  Dice _dice;
  SessionReport _report;
  int _index = 0;
  std::vector<std::string> _recent;
  std::vector<std::string> _problems;  // found inside an action, reported after it

  std::filesystem::path _dir;
  std::optional<EnvOverride> _config;
  TweenEngine _engine;
  RecordingServices _services;
  std::unique_ptr<AssetLibrary> _assets;
  std::unique_ptr<Stage> _stage;
  std::shared_ptr<Vexelon> _app;
  const std::vector<NamedPhoto>* _photos = nullptr;

  // Gallery answers still to come: frames to wait, and 0 for "saved" or the error code.
  struct Answer {
    int frames;
    int code;
  };
  std::vector<Answer> _answers;
  // The opening tour, played before the random actions; and the photo and generator it picks
  // (-1: the dice's choice).
  std::vector<std::pair<SessionAction, int>> _tour;
  int _photoChoice = -1;
  int _generatorChoice = -1;
  // Set by an accepted generator press: the run's result is capped.
  bool _capDue = false;
};

}  // namespace vexelon::testing::session
