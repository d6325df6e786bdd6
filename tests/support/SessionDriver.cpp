// Plays a seeded stream of real user actions on the whole shell, headless, and checks the
// store and the shell after every one.
#include "support/SessionDriver.h"

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera/PhotoReader.h"
#include "engine/Dizor.h"
#include "generators/GeneratorCatalogue.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/services/MemoryMediaHandle.h"
#include "shell/Vexelon.h"
#include "support/EnvOverride.h"
#include "support/ShellHarness.h"
#include "support/StoreInvariants.h"
#include "support/TestData.h"
#include "ui/ActivityIndicator.h"
#include "ui/SharePanelUI.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEXELON_SESSION_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXELON_SESSION_ASAN 1
#endif
#endif
#ifdef VEXELON_SESSION_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace vexelon::testing {

namespace {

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
    "open share", "save",      "pdf export", "close panel", "key"};
static_assert(std::size(ACTION_NAMES) == SESSION_ACTION_KINDS);

// --- what a crash leaves behind ---

// Kept in plain buffers so that a crash handler can write them out.
struct RecentActions {
  char lines[RECENT][192] = {};
  int next = 0;
  int count = 0;
  char header[256] = {};
};
RecentActions g_recent;

void writeAll(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void writeRecent() {
  // The sanitizer's death callback may be followed by its abort: once is enough.
  static volatile sig_atomic_t written = 0;
  if (written != 0) return;
  written = 1;
  writeAll("\n");
  writeAll(g_recent.header);
  writeAll("\nthe last actions, oldest first:\n");
  for (int i = 0; i < g_recent.count; ++i) {
    const int slot = (g_recent.next - g_recent.count + i + RECENT) % RECENT;
    writeAll("  ");
    writeAll(g_recent.lines[slot]);
    writeAll("\n");
  }
}

void onFatalSignal(int sig) {
  writeRecent();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// The signals a crash or a failed assertion raise. Under the address sanitizer it reports the
// first three itself and then calls the death callback; it leaves aborts and illegal
// instructions alone.
#ifdef VEXELON_SESSION_ASAN
constexpr int FATAL_SIGNALS[] = {SIGABRT, SIGILL};
#else
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};
#endif

// Reports the session's context if the process dies in it, and stops doing so at its end.
class CrashContext {
 public:
  CrashContext() {
#ifdef VEXELON_SESSION_ASAN
    __sanitizer_set_death_callback(&writeRecent);
#endif
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) {
      struct sigaction action {};
      action.sa_handler = &onFatalSignal;
      sigemptyset(&action.sa_mask);
      ::sigaction(FATAL_SIGNALS[i], &action, &_old[i]);
    }
  }
  ~CrashContext() {
#ifdef VEXELON_SESSION_ASAN
    __sanitizer_set_death_callback(nullptr);
#endif
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) {
      ::sigaction(FATAL_SIGNALS[i], &_old[i], nullptr);
    }
  }
  CrashContext(const CrashContext&) = delete;
  CrashContext& operator=(const CrashContext&) = delete;

 private:
  struct sigaction _old[std::size(FATAL_SIGNALS)]{};
};

// --- memory ---

int64_t residentKiB() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int64_t peakResidentKiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

// --- photos ---

struct NamedPhoto {
  std::string name;
  BitmapData picture;
  std::vector<uint8_t> file;  // what the gallery hands over
};

// Real photos of several sizes and kinds: large and small, landscape and portrait, one turned
// by its EXIF orientation, one transparent.
std::vector<std::string> realPhotoPaths() {
  return {testdata::WALLPAPERS + "/Picture_1A_by_freespace.jpg",
          testdata::WALLPAPERS + "/Picture_0B_by_freespace.jpg",
          testdata::WALLPAPERS + "/friends_by_Aitzol_Berasategi.jpg",
          testdata::WALLPAPERS + "/Fossa_by_Jasper_Roks.jpg",
          testdata::ORIENTATION + "/orientation_6.jpg",
          testdata::ORIENTATION + "/branches.jpg",
          testdata::PIXBUF + "/bug725582-testrotate.jpg",
          testdata::PNGSUITE + "/basic/basn6a08.png"};
}

// Decoded once per process, through the app's own reader, and handed out as copies.
Result<const std::vector<NamedPhoto>*> realPhotos() {
  static std::vector<NamedPhoto> photos;
  static std::string error;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    for (const std::string& path : realPhotoPaths()) {
      if (!std::filesystem::exists(path)) {
        error = "test data missing: " + path + " (run scripts/setup to install it)";
        break;
      }
      Result<Photo> photo = readPhotoFile(path);
      Result<std::vector<uint8_t>> file = readFile(path);
      if (!photo || !file) {
        error = photo ? file.error().message : photo.error().message;
        break;
      }
      photos.push_back({std::filesystem::path(path).filename().string(), std::move(photo->picture),
                        std::move(file).value()});
    }
  }
  if (!error.empty()) return makeError(error);
  return &photos;
}

// --- the random source ---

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

uint64_t fnv(uint64_t h, const std::string& s) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

std::string pointText(const Point& p) {
  return "(" + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) +
         ")";
}

// --- the session ---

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

bool Session::launch() {
  _dir = std::filesystem::temp_directory_path() /
         ("vexelon-session-" + std::to_string(::getpid()) + "-" + std::to_string(_options.seed));
  std::error_code ec;
  std::filesystem::remove_all(_dir, ec);
  std::filesystem::create_directories(_dir / "config", ec);
  if (ec) {
    fail("cannot make the scratch folder " + _dir.string() + ": " + ec.message());
    return false;
  }
  _config.emplace("VEXELON_CONFIG_DIR", (_dir / "config").c_str());
  {
    Result<SettingsStore> store = SettingsStore::open(Vexelon::COOKIE_NAME);
    if (!store) {
      fail("cannot open the settings: " + store.error().message);
      return false;
    }
    store->setString(Vexelon::SETTING_EXPORT_FOLDER, (_dir / "exports").string());
    if (const Status flushed = store->flush(); !flushed) {
      fail("cannot write the settings: " + flushed.error().message);
      return false;
    }
  }

  Result<const std::vector<NamedPhoto>*> photos = realPhotos();
  if (!photos) {
    fail(photos.error().message);
    return false;
  }
  _photos = *photos;

  static constexpr int SCREENS[][2] = {{640, 480}, {800, 480}, {480, 800}, {1024, 768}, {568, 320}};
  _report.screenWidth = _options.stageWidth;
  _report.screenHeight = _options.stageHeight;
  if (_report.screenWidth <= 0 || _report.screenHeight <= 0) {
    const auto& s = SCREENS[_options.seed % std::size(SCREENS)];
    _report.screenWidth = s[0];
    _report.screenHeight = s[1];
  }

  // Both services the share panel offers work; which answer a save gets is the dice's. Photos
  // come from the gallery's chooser.
  _services.gallery.addBitmaps = true;
  _services.gallery.browse = true;
  _services.mail.supported = true;
  _assets = std::make_unique<AssetLibrary>();
  _stage = std::make_unique<Stage>(_report.screenWidth, _report.screenHeight);
  Result<SettingsStore> store = SettingsStore::open(Vexelon::COOKIE_NAME);
  if (!store) {
    fail("cannot open the settings: " + store.error().message);
    return false;
  }
  _app = std::make_shared<Vexelon>(_engine, *_assets, _services, std::move(store).value());
  _stage->addChild(_app);
  frames(TITLE_DONE_FRAME);
  return true;
}

void Session::tearDown() {
  if (_stage && _app) _stage->removeChild(*_app);
  _app.reset();
  _stage.reset();
  _assets.reset();
  _config.reset();
  std::error_code ec;
  std::filesystem::remove_all(_dir, ec);
}

// --- the clock ---

void Session::frames(int n) {
  for (int i = 0; i < n; ++i) {
    for (size_t a = 0; a < _answers.size();) {
      if (--_answers[a].frames > 0) {
        ++a;
        continue;
      }
      if (_answers[a].code == 0) {
        _services.gallery.complete();
        ++_report.galleryCompleted;
      } else {
        _services.gallery.fail(_answers[a].code);
        ++_report.galleryFailed;
      }
      _answers.erase(_answers.begin() + static_cast<std::ptrdiff_t>(a));
    }
    _services.gallery.poll();
    _services.camera.poll();
    _engine.advance(1.0 / Vexelon::FPS);
    _stage->tick();
    ++_report.frames;
  }
}

bool Session::idle() const {
  const VexelonTestAccess a = access();
  return a.touchDelay() == 0 && a.delayedFuncDelay() == 0 && !_app->acquiring() &&
         !_app->activityIndicator->visible() && !_app->activityIndicator0->visible() &&
         _answers.empty() && _services.gallery.due.empty();
}

bool Session::waitIdle() {
  for (int i = 0; i < IDLE_LIMIT_FRAMES; ++i) {
    if (idle()) return true;
    frames(1);
  }
  return idle();
}

// --- fingers and presses ---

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

// --- actions ---

SessionAction Session::choose() {
  struct Weighted {
    SessionAction action;
    int weight;
  };
  static constexpr Weighted EDITING[] = {
      {SessionAction::LoadPhoto, 3},
      {SessionAction::Generator, 12},
      {SessionAction::Stroke, 16},
      {SessionAction::Tap, 9},
      {SessionAction::GumStroke, 8},
      {SessionAction::PenToggle, 2},
      {SessionAction::Pinch, 5},
      {SessionAction::Wheel, 6},
      {SessionAction::Pan, 3},
      {SessionAction::StyleNext, 6},
      {SessionAction::StylePrevious, 4},
      {SessionAction::MixModifier, 4},
      {SessionAction::OutlineModifier, 4},
      {SessionAction::Clear, 5},
      {SessionAction::OpenShare, 4},
      {SessionAction::Key, 6},
  };
  // Over the share panel most presses are for its buttons; the rest go nowhere.
  static constexpr Weighted SHARING[] = {
      {SessionAction::Save, 30}, {SessionAction::ExportPdf, 20}, {SessionAction::ClosePanel, 35},
      {SessionAction::Key, 5},   {SessionAction::Stroke, 5},     {SessionAction::Wheel, 5},
  };
  const auto pick = [this](const auto& table) {
    int total = 0;
    for (const Weighted& w : table) total += w.weight;
    int roll = _dice.between(0, total - 1);
    for (const Weighted& w : table) {
      if (roll < w.weight) return w.action;
      roll -= w.weight;
    }
    return table[0].action;
  };
  return panelShown() ? pick(SHARING) : pick(EDITING);
}

bool Session::play(SessionAction action, std::string& what) {
  switch (action) {
    case SessionAction::LoadPhoto:
      return loadPhotoAction(what);
    case SessionAction::Generator:
      return generatorAction(what);
    case SessionAction::Stroke:
      strokeAction(what, 2, 30);
      return true;
    case SessionAction::Tap:
      tapAction(what);
      return true;
    case SessionAction::GumStroke:
      return gumStrokeAction(what);
    case SessionAction::PenToggle:
      return penToggleAction(what);
    case SessionAction::Pinch:
      pinchAction(what);
      return true;
    case SessionAction::Wheel:
      wheelAction(what);
      return true;
    case SessionAction::Pan:
      panAction(what);
      return true;
    case SessionAction::StyleNext:
    case SessionAction::StylePrevious:
    case SessionAction::MixModifier:
    case SessionAction::OutlineModifier:
      return styleAction(action, what);
    case SessionAction::Clear:
      return clearAction(what);
    case SessionAction::OpenShare:
      return openShareAction(what);
    case SessionAction::Save:
      return saveAction(what);
    case SessionAction::ExportPdf:
      return exportPdfAction(what);
    case SessionAction::ClosePanel:
      closePanelAction(what);
      return true;
    case SessionAction::Key:
      keyAction(what);
      return true;
  }
  return false;
}

// A small picture of one of a few kinds, some of them too thin to fit any screen.
BitmapData syntheticPhoto(Dice& dice, std::string& what) {
  const int kind = dice.between(0, 4);
  int w = dice.between(2, 480), h = dice.between(2, 480);
  if (kind == 4) {  // a strip: fitted, one side may come out under two pixels
    w = dice.between(1, 3);
    h = dice.between(300, 2000);
    if (dice.chance(0.5)) std::swap(w, h);
  }
  const bool transparent = kind == 3;
  BitmapData photo = std::move(BitmapData::create(w, h, transparent, 0xFF000000).value());
  const uint32_t a = static_cast<uint32_t>(dice.next()) | 0xFF000000;
  const uint32_t b = static_cast<uint32_t>(dice.next()) | 0xFF000000;
  const int cell = dice.between(2, 24);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = a;
      switch (kind) {
        case 0:  // gradient
          p = 0xFF000000 | (static_cast<uint32_t>(x * 255 / w) << 16) |
              (static_cast<uint32_t>(y * 255 / h) << 8) | (a & 0xFF);
          break;
        case 1:  // blocks of two colours
          p = (((x / cell) ^ (y / cell)) & 1) != 0 ? a : b;
          break;
        case 2:  // flat: no edge at all
          break;
        case 3: {  // a disc on nothing
          const int dx = x - w / 2, dy = y - h / 2;
          p = dx * dx + dy * dy < (w * w + h * h) / 16 ? b : 0x00000000;
          break;
        }
        default:
          p = (x + y) % cell == 0 ? b : a;
          break;
      }
      photo.setPixel32(x, y, p);
    }
  }
  static const char* KINDS[] = {"gradient", "blocks", "flat", "disc on transparent", "strip"};
  what += std::string(KINDS[kind]) + " " + std::to_string(w) + "x" + std::to_string(h);
  return photo;
}

bool Session::loadPhotoAction(std::string& what) {
  // The chooser opens only from the idle editor, never under the share panel (which may have
  // opened while the session waited).
  if (panelShown() || !waitIdle() || panelShown()) return false;
  std::vector<uint8_t> file;
  what = "load ";
  if (_photoChoice >= 0 || _dice.chance(0.6)) {
    const int choice =
        _photoChoice >= 0 ? _photoChoice : _dice.between(0, static_cast<int>(_photos->size()) - 1);
    const NamedPhoto& p = (*_photos)[static_cast<size_t>(choice)];
    file = p.file;
    what += p.name;
  } else {
    Result<std::vector<uint8_t>> png = encodePng(syntheticPhoto(_dice, what));
    if (!png) {
      fail("a synthetic photo could not be encoded: " + png.error().message);
      return false;
    }
    file = std::move(png).value();
  }
  Dizor& d = _app->dizor();
  const int w0 = d.w(), h0 = d.h();
  const uint32_t n0 = d.numSites();
  const int ow0 = access().original0().width();
  if (loadPhoto(std::move(file))) {
    ++_report.photosTaken;
    what += " -> " + std::to_string(d.w()) + "x" + std::to_string(d.h());
    if (d.numSites() != 0)
      _problems.push_back("a new photo kept " + std::to_string(d.numSites()) + " sites");
    if (_app->canvas().scaleX() != 1) _problems.push_back("a new photo kept the canvas zoom");
  } else {
    ++_report.photosRefused;
    what += " -> refused";
    if (d.w() != w0 || d.h() != h0 || d.numSites() != n0 || access().original0().width() != ow0) {
      _problems.push_back("a refused photo changed the picture or its sites");
    }
  }
  return true;
}

bool Session::loadPhoto(std::vector<uint8_t> file) {
  const uint32_t* before = access().original0().pixels().data();
  _services.gallery.calls.clear();
  // A press on the load button itself, wherever the interface has put it.
  Event press = Event::pointer(Event::MOUSE_DOWN, 0, 0);
  _app->bLoadPhoto->dispatchEvent(press);
  frames(4);
  if (_services.gallery.calls != std::vector<std::string>{"browse"}) {
    fail("the load button did not open the chooser");
    return false;
  }
  // The bytes stream in a chunk a frame, as a phone's gallery delivers them; the decoder works
  // on its own thread meanwhile.
  const auto media = MemoryMediaHandle::streamed(std::move(file), STREAM_CHUNK);
  _services.gallery.select(media);
  frames(1);
  while (media->deliverNext()) frames(1);
  // The decoder's time is the machine's, not the session's: the frames wait for it, so that a
  // seed replays the same frames.
  for (int i = 0; i < READ_LIMIT_FRAMES && _app->acquiring(); ++i) {
    for (int ms = 0; ms < READ_LIMIT_MS; ++ms) {
      const ImageLoader* loader = _app->photoIntake().imageLoader();
      if (loader == nullptr || loader->ready()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    frames(1);
  }
  if (_app->acquiring()) {
    fail("the photo was never read");
    return false;
  }
  return access().original0().pixels().data() != before;
}

bool Session::generatorAction(std::string& what) {
  const int choice =
      _generatorChoice >= 0 ? _generatorChoice : _dice.between(0, GeneratorCatalogue::DENSITY_TYPE);
  const std::string name(GeneratorCatalogue::byType(choice)->button);
  what = "generator " + name;
  if (!openPanel(Vexelon::UI_STATE_SHOW_GENERATOR_PANEL)) return false;
  MovieClip* button = _app->bGeneratorPanel->getChild<MovieClip>(name);
  if (button == nullptr) {
    _problems.push_back(std::string("the generator panel has no ") + name);
    return false;
  }
  const std::optional<Point> p = pointOn(*button);
  if (!p) return false;
  _stage->pointerDown(p->x, p->y);
  // An accepted press hides its button until the run is over.
  const bool accepted = !button->visible();
  _stage->pointerUp(p->x, p->y);
  if (accepted) {
    ++_report.generatorRuns;
    _capDue = choice != GeneratorCatalogue::DENSITY_TYPE;
  }
  return accepted;
}

void Session::strokeAction(std::string& what, int minMoves, int maxMoves) {
  Point p = canvasPoint();
  const int moves = _dice.between(minMoves, maxMoves);
  const double dx = _dice.between(-8, 8), dy = _dice.between(-8, 8);
  what = (editor().isGum() ? "gum stroke from " : "pen stroke from ") + pointText(p) + ", " +
         std::to_string(moves) + " moves of about (" + std::to_string(static_cast<int>(dx)) + "," +
         std::to_string(static_cast<int>(dy)) + ")";
  down(p);
  for (int i = 0; i < moves; ++i) {
    p = {std::clamp(p.x + dx + _dice.between(-2, 2), 0.0, _stage->stageWidth() - 1.0),
         std::clamp(p.y + dy + _dice.between(-2, 2), 0.0, _stage->stageHeight() - 1.0)};
    move(p);
    frames(1);
  }
  up(p);
}

void Session::tapAction(std::string& what) {
  const Point p = canvasPoint();
  // Within one frame the finger leaves no dot: a press that changes nothing.
  const bool quick = _dice.chance(0.1);
  what = (quick ? "quick tap at " : "tap at ") + pointText(p);
  down(p);
  if (!quick) frames(1);
  up(p);
}

bool Session::gumStrokeAction(std::string& what) {
  if (!collapse() || !waitIdle()) {
    what = "gum stroke";
    return false;
  }
  if (!editor().isGum()) {
    if (!click(*_app->bPenToggle)) {
      what = "gum stroke";
      return false;
    }
    frames(TOUCH_DELAY_FRAMES);
  }
  strokeAction(what, 2, 24);
  if (!waitIdle()) return true;
  frames(1);
  if (!click(*_app->bPenToggle)) what += ", the pen toggle out of reach";
  return true;
}

bool Session::penToggleAction(std::string& what) {
  what = "pen toggle";
  if (!collapse()) return false;
  const bool before = editor().isGum();
  if (!click(*_app->bPenToggle)) return false;
  what += editor().isGum() != before ? (editor().isGum() ? " -> gum" : " -> pen") : " (refused)";
  return editor().isGum() != before;
}

void Session::pinchAction(std::string& what) {
  Point a = canvasPoint(0);
  const double angle = _dice.unit() * 6.283185307179586;
  const double reach = _dice.between(40, 220);
  Point b{a.x + reach * std::cos(angle), a.y + reach * std::sin(angle)};
  const int steps = _dice.between(3, 14);
  const double spread = _dice.between(-8, 8);  // per step, each finger, along their line
  const double tx = _dice.between(-4, 4), ty = _dice.between(-4, 4);
  what = "pinch " + pointText(a) + " " + pointText(b) + ", " + std::to_string(steps) +
         " steps spreading " + std::to_string(static_cast<int>(spread)) + " moving (" +
         std::to_string(static_cast<int>(tx)) + "," + std::to_string(static_cast<int>(ty)) + ")";
  double zoom = _app->canvas().scaleX();
  down(a);
  if (_dice.chance(0.5)) frames(1);  // the first finger may leave a dot before the second lands
  gesture().touch(SECOND_FINGER, b.x, b.y, TouchPhase::Down);
  const double ux = std::cos(angle), uy = std::sin(angle);
  for (int i = 0; i < steps; ++i) {
    a = {a.x - ux * spread + tx, a.y - uy * spread + ty};
    b = {b.x + ux * spread + tx, b.y + uy * spread + ty};
    move(a);
    zoomStepped(zoom, HUGE_VAL);
    gesture().touch(SECOND_FINGER, b.x, b.y, TouchPhase::Move);
    zoomStepped(zoom, HUGE_VAL);
    frames(1);
  }
  if (_dice.chance(0.5)) {
    up(a);
    gesture().touch(SECOND_FINGER, b.x, b.y, TouchPhase::Up);
  } else {
    gesture().touch(SECOND_FINGER, b.x, b.y, TouchPhase::Up);
    frames(1);
    up(a);
  }
}

void Session::wheelAction(std::string& what) {
  const Point p = canvasPoint(0.3);
  double steps = _dice.between(-6, 6);
  if (steps == 0 || _dice.chance(0.15)) steps += _dice.chance(0.5) ? 0.5 : -0.5;
  what = "wheel " + std::to_string(steps).substr(0, 5) + " at " + pointText(p);
  double zoom = _app->canvas().scaleX();
  gesture().wheel(p.x, p.y, steps);
  zoomStepped(zoom, TransformGestureRecognizer::WHEEL_STEP_FACTOR);
  frames(1);
}

void Session::panAction(std::string& what) {
  Point p = canvasPoint(0.3);
  const int steps = _dice.between(2, 12);
  const double dx = _dice.between(-30, 30), dy = _dice.between(-30, 30);
  what = "pan from " + pointText(p) + ", " + std::to_string(steps) + " moves of (" +
         std::to_string(static_cast<int>(dx)) + "," + std::to_string(static_cast<int>(dy)) + ")";
  double zoom = _app->canvas().scaleX();
  gesture().pan(p.x, p.y, TouchPhase::Down);
  for (int i = 0; i < steps; ++i) {
    p = {p.x + dx, p.y + dy};
    gesture().pan(p.x, p.y, TouchPhase::Move);
    zoomStepped(zoom, 1);
    frames(1);
  }
  gesture().pan(p.x, p.y, TouchPhase::Up);
}

bool Session::styleAction(SessionAction action, std::string& what) {
  what = ACTION_NAMES[static_cast<size_t>(action)];
  if (!openPanel(Vexelon::UI_STATE_SHOW_RENDERING_STYLE_PANEL)) return false;
  MovieClip& button = action == SessionAction::StyleNext       ? *style().plus
                      : action == SessionAction::StylePrevious ? *style().minus
                      : action == SessionAction::MixModifier   ? *style().mix
                                                               : *style().outline;
  const std::optional<Point> p = pointOn(button);
  if (!p) return false;
  _stage->pointerDown(p->x, p->y);
  const bool accepted = !button.visible();
  _stage->pointerUp(p->x, p->y);
  what += " from " + _app->renderStyleName();
  return accepted;
}

bool Session::clearAction(std::string& what) {
  what = "clear";
  if (!collapse() || !waitIdle()) return false;
  Dizor& d = _app->dizor();
  const int bounds0 = d.boundsType;
  if (!click(*_app->bClear)) return false;
  if (access().clearConfirmTimeOut() > 0) {
    const double roll = _dice.unit();
    if (roll < 0.7) {
      // Confirmed in time; now and then too soon for the touch delay, which refuses it.
      const int wait = _dice.chance(0.1) ? _dice.between(0, 7) : _dice.between(9, 200);
      frames(wait);
      what += ", armed, confirmed " + std::to_string(wait) + " frames later";
      if (!click(*_app->bClear)) what += " (out of reach)";
    } else if (roll < 0.85) {
      frames(260);
      what += ", armed, left to lapse";
    } else {
      what += ", armed, left";
    }
  }
  if (d.boundsType == bounds0) return access().clearConfirmTimeOut() > 0;
  ++_report.clears;
  // Cleared: only the border of the new type is left, where it fits.
  const int most = d.boundsType == 0 ? 0 : d.boundsType == 1 ? 4 : 8;
  const int w = d.w(), h = d.h();
  bool border = true;
  for (const Site* s : d.sites()) {
    const bool onColumn = s->x == 0 || s->x == w - 1 || s->x == (w >> 1);
    const bool onRow = s->y == 0 || s->y == h - 1 || s->y == (h >> 1);
    border = border && onColumn && onRow;
  }
  what += " -> border type " + std::to_string(d.boundsType);
  if (static_cast<int>(d.numSites()) > most || !border) {
    _problems.push_back("a clear left " + std::to_string(d.numSites()) +
                        " sites, not just the border of type " + std::to_string(d.boundsType));
  }
  return true;
}

bool Session::openShareAction(std::string& what) {
  what = "open share";
  if (!collapse()) return false;
  if (!click(*_app->bShare)) return false;
  return _app->activityIndicator->visible();
}

bool Session::saveAction(std::string& what) {
  what = "save";
  if (!panelShown()) return false;
  const size_t before = _services.gallery.added.size();
  if (!click(_app->sharePanelUI().button("b_save_gallery"))) return false;
  if (_services.gallery.added.size() == before) return false;
  const BitmapData& saved = _services.gallery.added.back();
  const BitmapData& original = access().original0();
  if (saved.width() != original.width() || saved.height() != original.height()) {
    _problems.push_back("the saved picture is " + std::to_string(saved.width()) + "x" +
                        std::to_string(saved.height()) + ", the photo " +
                        std::to_string(original.width()) + "x" + std::to_string(original.height()));
  }
  // The recording gallery keeps every picture; the session keeps none.
  _services.gallery.added.clear();
  static constexpr int CODES[] = {-1, 1, 2, 3, 1001};
  const int code = _dice.chance(0.6) ? 0 : CODES[_dice.between(0, 4)];
  const int delay = _dice.between(1, 40);
  _answers.push_back({delay, code});
  what += code == 0 ? ", saved " : ", error " + std::to_string(code) + " ";
  what += std::to_string(delay) + " frames later";
  return true;
}

bool Session::exportPdfAction(std::string& what) {
  what = "pdf export";
  if (!panelShown()) return false;
  const size_t before = _services.mail.sent.size();
  if (!click(_app->sharePanelUI().button("b_export_pdf"))) return false;
  if (_services.mail.sent.size() == before) return false;
  const std::string path = _services.mail.sent.back().attachmentPath;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size == 0) _problems.push_back("the mailed export " + path + " is missing or empty");
  what += " of " + std::to_string(_app->dizor().numSites()) + " sites, " + std::to_string(size) +
          " bytes";
  std::filesystem::remove(path, ec);
  _services.mail.sent.clear();
  ++_report.pdfMails;
  return true;
}

void Session::closePanelAction(std::string& what) {
  if (_dice.chance(0.8) && panelShown()) {
    what = "close panel";
    click(_app->sharePanelUI().button("b_close"));
    return;
  }
  const Point p = canvasPoint(1);
  what = "press beside the panel at " + pointText(p);
  _stage->pointerDown(p.x, p.y);
  _stage->pointerUp(p.x, p.y);
}

void Session::keyAction(std::string& what) {
  const char* key = KEYS[_dice.between(0, static_cast<int>(std::size(KEYS)) - 1)];
  what = std::string("key \"") + key + "\"";
  _app->onKey(key);
}

// --- memory ---

// Resident memory in one and the same state each time, so that samples compare: the panel
// closed, the idle editor on a small photo (the last photo's full-size buffers go with it), and
// the allocator's free pages handed back.
int64_t Session::sampleMemory() {
  if (!waitIdle()) {
    fail("the shell never went idle for the memory sample");
    return 0;
  }
  if (panelShown()) {
    click(_app->sharePanelUI().button("b_close"));
    frames(PANEL_MOVE_FRAMES);
  }
  BitmapData reference = std::move(BitmapData::create(320, 240, false, 0xFF000000).value());
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) reference.setPixel(x, y, static_cast<uint32_t>(x * 0x10101 + y));
  }
  const Status taken = _app->takePhoto(std::move(reference));
  if (!taken) {
    fail("the reference photo for the memory sample was refused: " + taken.error().message);
    return 0;
  }
  if (!waitIdle()) {
    fail("the shell never went idle after the reference photo");
    return 0;
  }
  frames(PANEL_MOVE_FRAMES);
  ::malloc_trim(0);
  const int64_t rss = residentKiB();
  // The sanitizer's allocator keeps no such count.
  const struct mallinfo2 heap = ::mallinfo2();
  _heapKiB = static_cast<int64_t>((heap.uordblks + heap.hblkhd) >> 10);
  _heapText = ADDRESS_SANITIZED ? std::string()
                                : " (heap in use " +
                                      std::to_string((heap.uordblks + heap.hblkhd) >> 20) + " MiB)";
  remember("memory sample on the reference photo: resident " + std::to_string(rss / 1024) + " MiB" +
           _heapText);
  return rss;
}

// --- checks ---

void Session::zoomStepped(double& before, double mostStep) {
  const double now = _app->canvas().scaleX();
  const double eps = 1e-9;
  const bool fromAbove = before > Vexelon::MAX_ZOOM && now > before * (1 + eps);
  const bool fromBelow = before < Vexelon::MIN_ZOOM && now < before * (1 - eps);
  const bool tooFar = now > std::max(before, Vexelon::MAX_ZOOM * mostStep) * (1 + eps) ||
                      now < std::min(before, Vexelon::MIN_ZOOM / mostStep) * (1 - eps);
  if (fromAbove || fromBelow || tooFar) {
    _problems.push_back("the zoom went from " + std::to_string(before) + " to " +
                        std::to_string(now) + " in one step");
  }
  before = now;
}

std::optional<std::string> Session::checkStore(size_t maxSites) const {
  const std::vector<std::string> v = storeInvariantViolations(_app->dizor(), maxSites);
  if (v.empty()) return std::nullopt;
  std::string out = "the store is broken:";
  for (const std::string& line : v) out += "\n    " + line;
  return out;
}

std::optional<std::string> Session::checkShell(bool settled) const {
  const int state = _app->uiState();
  if (state < Vexelon::UI_STATE_HIDE_ALL || state > Vexelon::UI_STATE_FOCUS_TL) {
    return "interface state " + std::to_string(state) + " is not one of the shell's";
  }
  if (!settled) return std::nullopt;
  std::vector<std::string> stuck;
  if (editor().pressed()) stuck.emplace_back("the pen is still pressed");
  if (editor().isGesture()) stuck.emplace_back("a two-finger gesture is still on");
  if (gesture().touchesCount() != 0) stuck.emplace_back("the recogniser still tracks a finger");
  for (const GeneratorKind& g : GeneratorCatalogue::kinds()) {
    if (g.button.empty()) continue;
    const MovieClip* b = _app->bGeneratorPanel->getChild<MovieClip>(g.button);
    if (b == nullptr || !b->visible()) stuck.push_back(std::string(g.button) + " is hidden");
  }
  const std::pair<const char*, MovieClip*> styles[] = {{"the next style button", style().plus},
                                                       {"the previous style button", style().minus},
                                                       {"the mix button", style().mix},
                                                       {"the outline button", style().outline}};
  for (const auto& [label, b] : styles) {
    if (!b->visible()) stuck.push_back(std::string(label) + " is hidden");
  }
  const bool shown = panelShown();
  if (shown != _app->shareFlow().panelOpen()) {
    stuck.emplace_back("the share panel is " + std::string(shown ? "shown" : "gone") +
                       " but marked " + (_app->shareFlow().panelOpen() ? "open" : "closed"));
  }
  if (shown != (state == Vexelon::UI_STATE_HIDE_ALL)) {
    stuck.emplace_back("interface state " + std::to_string(state) + " with the share panel " +
                       (shown ? "shown" : "closed"));
  }
  if (!shown && _app->bShare->currentFrame() != 1)
    stuck.emplace_back("the share button stays down");
  // The zoom steps are checked as they come (zoomStepped); here only that it is a zoom.
  const Bitmap& c = _app->canvas();
  const double s = c.scaleX();
  if (!(s > 0) || !std::isfinite(s) || std::abs(c.scaleY() - s) > 1e-9 * s) {
    stuck.emplace_back("the canvas is scaled " + std::to_string(s) + " x " +
                       std::to_string(c.scaleY()));
  }
  // The screen's centre stays on the picture.
  const double cx = Vexelon::fsw / 2, cy = Vexelon::fsh / 2;
  const Bounds b = c.getBounds(_stage.get());
  if (cx < b.x - 1e-6 || cx > b.x + b.width + 1e-6 || cy < b.y - 1e-6 ||
      cy > b.y + b.height + 1e-6) {
    stuck.emplace_back("the screen's centre is off the picture");
  }
  const Dizor& d = _app->dizor();
  if (d.numSites() >= 3) {
    const std::vector<std::string> t = triangleListViolations(d.getTriangles(), d.sites());
    for (const std::string& line : t) stuck.push_back("after the commit, " + line);
  }
  if (stuck.empty()) return std::nullopt;
  std::string out = "the shell is not sound once idle:";
  for (const std::string& line : stuck) out += "\n    " + line;
  return out;
}

void Session::remember(const std::string& line) {
  _recent.push_back(line);
  if (_recent.size() > RECENT) _recent.erase(_recent.begin());
  std::snprintf(g_recent.lines[g_recent.next], sizeof g_recent.lines[0], "%s", line.c_str());
  g_recent.next = (g_recent.next + 1) % RECENT;
  g_recent.count = std::min(g_recent.count + 1, RECENT);
}

std::string Session::recentText() const {
  std::string out;
  for (const std::string& line : _recent) out += "  " + line + "\n";
  return out;
}

void Session::fail(const std::string& what) {
  if (!_report.passed) return;
  _report.passed = false;
  std::ostringstream out;
  out << "session failure: seed " << _options.seed << ", action " << _index << " of "
      << _options.actions << ", frame " << _report.frames << ", screen " << _report.screenWidth
      << "x" << _report.screenHeight << "\n  " << what << "\nthe last actions, oldest first:\n"
      << recentText() << "replay: vexelon_soak --seed " << _options.seed << " --actions "
      << _index + 1;
  if (_options.stageWidth > 0) {
    out << " --screen " << _options.stageWidth << "x" << _options.stageHeight;
  }
  if (!_options.tour) out << " --no-tour";
  // The memory samples load a photo of their own, so their interval is part of the session.
  if (_options.memorySampleEvery != SessionOptions{}.memorySampleEvery) {
    out << " --sample-every " << _options.memorySampleEvery;
  }
  _report.failure = out.str();
}

SessionReport Session::run() {
  const auto start = std::chrono::steady_clock::now();
  g_recent.count = 0;
  g_recent.next = 0;
  CrashContext crashContext;
  Random::seed(_options.seed);

  uint64_t digest = 0xCBF29CE484222325ULL;
  if (launch()) {
    // The tour brings the first photo (until then only the start screen answers), and shares
    // every real photo once with sites on it, so that the working buffers the largest one needs
    // are made within the warm-up: they are kept for the next render, by design.
    for (int i = 0; _options.tour && i < static_cast<int>(_photos->size()); ++i) {
      _tour.insert(_tour.end(), {{SessionAction::LoadPhoto, i},
                                 {SessionAction::Generator, 0},
                                 {SessionAction::OpenShare, -1},
                                 {SessionAction::Save, -1},
                                 {SessionAction::ExportPdf, -1},
                                 {SessionAction::ClosePanel, -1}});
    }
    if (_tour.empty()) _tour.emplace_back(SessionAction::LoadPhoto, -1);
    const int warmUp = std::min(_options.memoryWarmUp, _options.actions / 3);
    _report.memoryChecked = _options.checkMemory && !ADDRESS_SANITIZED;
    int64_t baseline = 0;
    for (_index = 0; _index < _options.actions && _report.passed; ++_index) {
      SessionAction action;
      _photoChoice = -1;
      _generatorChoice = -1;
      if (static_cast<size_t>(_index) < _tour.size()) {
        action = _tour[static_cast<size_t>(_index)].first;
        const int choice = _tour[static_cast<size_t>(_index)].second;
        (action == SessionAction::LoadPhoto ? _photoChoice : _generatorChoice) = choice;
      } else {
        action = choose();
      }
      // Should the process die in the action, this is the first thing it writes.
      std::snprintf(g_recent.header, sizeof g_recent.header,
                    "the session with seed %llu died in action %d (%s); replay it with --seed "
                    "%llu --actions %d and the same options",
                    static_cast<unsigned long long>(_options.seed), _index,
                    sessionActionName(action), static_cast<unsigned long long>(_options.seed),
                    _index + 1);
      std::string what;
      _capDue = false;
      const bool wasShown = panelShown();
      const bool acted = play(action, what);
      ++_report.played[static_cast<size_t>(action)];
      if (!acted) ++_report.refused[static_cast<size_t>(action)];
      // Mostly the user waits for the shell; now and then the next press comes at once.
      const bool patient = _index == 0 || _dice.chance(0.85);
      const bool settled = patient && waitIdle();
      if (patient && !settled) _problems.emplace_back("the shell never went idle");
      if (settled) frames(PANEL_MOVE_FRAMES);
      // The first photo shows every control 0.75 s later, whatever the user did meanwhile.
      if (_index == 0) frames(FIRST_PHOTO_SHOW_ALL_FRAMES);
      if (!patient) frames(_dice.between(0, 6));

      const std::string line =
          "#" + std::to_string(_index) + " f" + std::to_string(_report.frames) + " " + what +
          (acted ? "" : " [refused]") + " | sites " + std::to_string(_app->dizor().numSites());
      remember(line);
      digest = fnv(digest, line);

      std::optional<std::string> problem;
      if (!_problems.empty()) {
        problem = _problems.front();
        _problems.clear();
      }
      if (!problem) problem = checkStore(settled && _capDue ? GENERATED_SITES_LIMIT : SIZE_MAX);
      if (!problem) problem = checkShell(settled);
      if (!problem && _options.check) problem = _options.check(*_app);
      if (problem) {
        fail(*problem);
        break;
      }
      _report.sitesPeak = std::max(_report.sitesPeak, _app->dizor().numSites());
      if (!wasShown && panelShown()) ++_report.sharePanels;

      if (_options.memorySampleEvery > 0 && (_index + 1) % _options.memorySampleEvery == 0) {
        const int64_t rss = sampleMemory();
        if (!_report.passed) break;
        _report.residentKiB.push_back(rss);
        if (_options.progress) {
          _options.progress("after " + std::to_string(_index + 1) + " actions: resident " +
                            std::to_string(rss / 1024) + " MiB" + _heapText + ", " +
                            std::to_string(_app->dizor().numSites()) + " sites");
        }
        // What the heap holds is the bound: resident memory also counts the free pages the
        // decoders' threads leave in their own arenas, which come and go with the machine.
        const int64_t held = _heapKiB;
        if (_index + 1 <= warmUp) {
          baseline = std::max(baseline, held);
        } else if (_report.memoryChecked && baseline > 0 &&
                   held > baseline + static_cast<int64_t>(_options.memoryMarginMiB * 1024)) {
          fail("heap in use grew from " + std::to_string(baseline / 1024) + " MiB after the " +
               std::to_string(warmUp) + "-action warm-up to " + std::to_string(held / 1024) +
               " MiB, over the " + std::to_string(static_cast<int>(_options.memoryMarginMiB)) +
               " MiB margin");
        }
      }
    }
    for (const Site* s : _app->dizor().sites()) {
      digest = fnv(digest, std::to_string(s->x) + "," + std::to_string(s->y));
    }
  }
  tearDown();
  _report.digest = digest;
  _report.peakResidentKiB = peakResidentKiB();
  _report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return _report;
}

}  // namespace

const char* sessionActionName(SessionAction action) {
  return ACTION_NAMES[static_cast<size_t>(action)];
}

std::string SessionReport::summary() const {
  std::ostringstream out;
  int total = 0;
  for (int n : played) total += n;
  out << (passed ? "passed" : "FAILED") << ": " << total << " actions, " << frames
      << " frames, screen " << screenWidth << "x" << screenHeight << ", " << seconds << " s\n";
  out << "actions by kind (refused or out of reach):\n";
  for (size_t i = 0; i < SESSION_ACTION_KINDS; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "  %-12s %6d  (%d)\n", ACTION_NAMES[i], played[i], refused[i]);
    out << line;
  }
  out << "photos taken " << photosTaken << ", refused " << photosRefused << "; generator runs "
      << generatorRuns << "; clears " << clears << "; share panels " << sharePanels
      << "; gallery answers " << galleryCompleted << " saved, " << galleryFailed
      << " errors; PDF mails " << pdfMails << "\n";
  out << "sites peak " << sitesPeak << "\n";
  out << "resident memory samples (MiB):";
  for (int64_t kib : residentKiB) out << " " << kib / 1024;
  out << (memoryChecked ? " (heap in use bounded)" : " (not checked)");
  out << "\npeak resident memory " << peakResidentKiB / 1024 << " MiB\n";
  if (!passed) out << failure << "\n";
  return out.str();
}

SessionReport runSession(const SessionOptions& options) {
  Session session(options);
  return session.run();
}

}  // namespace vexelon::testing
