#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/store/SettingsStore.h"
#include "shell/Vexelon.h"
#include "support/BackgroundProcess.h"
#include "support/CliRunner.h"
#include "support/EnvOverride.h"
#include "support/ScratchDir.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::runVexelon;
using Env = testing::EnvOverride;

// 4224 × 3168: on the 1280 × 800 window it fills the height, 1067 pixels wide, centred.
const std::string PHOTO = testdata::WALLPAPERS + "/Dragonfly_by_Bolly.jpg";

BitmapData load(const fs::path& path) {
  auto bytes = readFile(path.string());
  if (!bytes) return {};
  auto picture = decodeImage(*bytes);
  return picture ? std::move(picture).value() : BitmapData{};
}

struct Mean {
  double r = 0, g = 0, b = 0;
};

Mean meanOf(const BitmapData& p, int x0, int y0, int w, int h) {
  Mean m;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const uint32_t c = p.getPixel32(x, y);
      m.r += c >> 16 & 0xFF;
      m.g += c >> 8 & 0xFF;
      m.b += c & 0xFF;
    }
  }
  const double n = static_cast<double>(w) * h;
  return {m.r / n, m.g / n, m.b / n};
}

// What the app's last debug line says of its frames: "frames: N, presented: P, the last at
// frame L, ...".
struct Presents {
  long frames = -1, presented = -1, last = -1;
};

Presents presentsIn(const std::string& log) {
  Presents p;
  const std::size_t at = log.rfind("frames: ");
  if (at != std::string::npos) {
    std::sscanf(log.c_str() + at, "frames: %ld, presented: %ld, the last at frame %ld", &p.frames,
                &p.presented, &p.last);
  }
  return p;
}

// Not the first start: the hint of where the tour is would cover the middle for 4 s.
void skipTheStartHint() {
  auto store = SettingsStore::open(Vexelon::COOKIE_NAME);
  ASSERT_TRUE(store.ok());
  store->setBool(Vexelon::SETTING_START_HINT_SHOWN, true);
  ASSERT_TRUE(store->flush().ok());
}

using AppEndToEnd = testing::ScratchDirTest;

// The real binary, its real window on SDL's offscreen display: the photo fills the canvas and
// the controls have slid in over it.
TEST_F(AppEndToEnd, OpensWithThePhotoAndTheControls) {
  VEXELON_REQUIRE_FILE(PHOTO);
  Env driver("SDL_VIDEODRIVER", "offscreen");
  // The display drivers SDL loads and unloads keep allocations that the leak checker can only
  // see as "unknown module"; our own code's leaks are checked by the headless shell tests.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = std::string(asan ? asan : "") + ":detect_leaks=0";
  Env sanitizer("ASAN_OPTIONS", noLeakCheck.c_str());
  skipTheStartHint();
  const fs::path shot = _dir / "shot.png";
  // 5.5 s: the title's fade and the controls' slide-in are over.
  const ProcessResult r = runVexelon(
      {PHOTO, "--window", "1280x800", "--exit-after-frames", "352", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const BitmapData screen = load(shot);
  ASSERT_EQ(screen.width(), 1280);
  ASSERT_EQ(screen.height(), 800);

  // Beside the canvas the stage is black.
  EXPECT_EQ(screen.getPixel32(60, 400) & 0xFFFFFF, 0u);
  EXPECT_EQ(screen.getPixel32(1220, 400) & 0xFFFFFF, 0u);

  // The middle of the canvas is the middle of the photo.
  const BitmapData photo = load(PHOTO);
  ASSERT_EQ(photo.width(), 4224);
  const double k = 3168.0 / 800;
  const Mean seen = meanOf(screen, 590, 350, 100, 100);
  const Mean original =
      meanOf(photo, static_cast<int>(2112 - 50 * k), static_cast<int>(1584 - 50 * k),
             static_cast<int>(100 * k), static_cast<int>(100 * k));
  EXPECT_NEAR(seen.r, original.r, 12);
  EXPECT_NEAR(seen.g, original.g, 12);
  EXPECT_NEAR(seen.b, original.b, 12);

  // The pen toggle's white pictogram sits on the black margin at the bottom right.
  int white = 0;
  for (int y = 640; y < 790; ++y) {
    for (int x = 1176; x < 1270; ++x) white += (screen.getPixel32(x, y) & 0xFFFFFF) > 0xE0E0E0;
  }
  EXPECT_GT(white, 200);
}

// Once the title has faded and the controls have slid in, nothing moves: the frames go on (the
// app quits on time) but none is presented, and the picture saved at the end is still the photo
// under the controls.
TEST_F(AppEndToEnd, AnIdleAppPresentsNoFrames) {
  const std::string photo = testdata::ORIENTATION + "/orientation_0.jpg";
  VEXELON_REQUIRE_FILE(photo);
  Env driver("SDL_VIDEODRIVER", "offscreen");
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = std::string(asan ? asan : "") + ":detect_leaks=0";
  Env sanitizer("ASAN_OPTIONS", noLeakCheck.c_str());
  skipTheStartHint();
  const fs::path shot = _dir / "shot.png";
  // 10 s; the intro is over after about 4 s.
  const ProcessResult r = runVexelon({photo, "--verbose", "--window", "640x480",
                                      "--exit-after-frames", "640", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Presents p = presentsIn(r.err);
  ASSERT_EQ(p.frames, 640) << r.err;
  EXPECT_GT(p.presented, 16) << "the intro moves";
  EXPECT_LT(p.presented, p.frames);
  EXPECT_LE(p.last, p.frames - 128) << "the last 2 s present nothing";

  const BitmapData screen = load(shot);
  ASSERT_EQ(screen.width(), 640);
  const BitmapData original = load(photo);
  ASSERT_FALSE(original.empty());
  // The photo fits the window's height, centred: its middle is the window's middle.
  const Mean seen = meanOf(screen, 300, 220, 40, 40);
  const double k = original.height() / 480.0;
  const Mean want = meanOf(original, static_cast<int>(original.width() / 2 - 20 * k),
                           static_cast<int>(original.height() / 2 - 20 * k),
                           static_cast<int>(40 * k), static_cast<int>(40 * k));
  EXPECT_NEAR(seen.r, want.r, 12);
  EXPECT_NEAR(seen.g, want.g, 12);
  EXPECT_NEAR(seen.b, want.b, 12);
}

// Xvfb servers started at the same moment can settle on one display (-displayfd): every test's
// server chooses its display under one lock, the next waiting until the last has its socket.
struct XServer {
  std::unique_ptr<testing::BackgroundProcess> process;
  std::string number;
};

XServer startXvfb() {
  const int lock = ::open("/tmp/vexelon-tests-xvfb.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  XServer server;
  server.process = std::make_unique<testing::BackgroundProcess>(std::vector<std::string>{
      "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  server.number = server.process->readLine(20);
  if (lock >= 0) ::close(lock);
  return server;
}

// What the X server shows of the window now, or an empty picture.
BitmapData grabWindow(const fs::path& file) {
  const ProcessResult found =
      testing::runProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "Vexelon"});
  if (found.status != 0) return {};
  const std::string id = found.out.substr(0, found.out.find('\n'));
  if (testing::runProcess(
          {"/usr/bin/timeout", "20", "/usr/bin/import", "-window", id, "png24:" + file.string()})
          .status != 0) {
    return {};
  }
  return load(file);
}

// Pixels of the picture's middle (away from the controls) that differ by more than a few levels.
int xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return testing::runProcess(args).status;
}

// Until the app's window is up and its photo in (read on a worker thread, the app says when);
// false, with the failure said, when either never comes.
bool awaitThePhoto(testing::BackgroundProcess& app) {
  bool shown = false;
  for (int i = 0; i < 300 && !shown; ++i) {
    shown = xdotool({"search", "--name", "Vexelon"}) == 0;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!shown) {
    ADD_FAILURE() << "no window";
    return false;
  }
  for (;;) {
    const std::string line = app.readLine(60);
    if (line.empty()) break;
    if (line.rfind("photo in: ", 0) == 0) return true;
  }
  ADD_FAILURE() << "the photo never came in";
  return false;
}

// The pixels of the rows [y0, y1) and columns [x0, x1) where a channel differs by more than 8
// (the X server's copy of a window is not always the app's bytes).
int differingPixels(const BitmapData& a, const BitmapData& b, int x0, int y0, int x1, int y1) {
  int differing = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
      for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) -
                     static_cast<int>((q >> shift) & 0xFF)) > 8) {
          ++differing;
          break;
        }
      }
    }
  }
  return differing;
}

int differingInTheMiddle(const BitmapData& a, const BitmapData& b) {
  return differingPixels(a, b, 300, 200, 980, 600);
}

// A stroke, undone with Ctrl+Z and redone with Ctrl+Shift+Z on a real X server: the window
// shows the picture before the stroke again, then the stroke's picture.
TEST_F(AppEndToEnd, CtrlZUndoesAStrokeAndCtrlShiftZRedoesIt) {
  VEXELON_REQUIRE_FILE(PHOTO);
  VEXELON_REQUIRE_FILE("/usr/bin/Xvfb");
  VEXELON_REQUIRE_FILE("/usr/bin/xdotool");
  VEXELON_REQUIRE_FILE("/usr/bin/import");
  const XServer server = startXvfb();
  ASSERT_FALSE(server.number.empty()) << "Xvfb did not start";
  Env display("DISPLAY", (":" + server.number).c_str());
  Env driver("SDL_VIDEODRIVER", nullptr);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = std::string(asan ? asan : "") + ":detect_leaks=0";
  Env sanitizer("ASAN_OPTIONS", noLeakCheck.c_str());

  skipTheStartHint();
  testing::BackgroundProcess app(
      {VEXELON_BINARY, PHOTO, "--verbose", "--window", "1280x800", "--exit-after-frames", "1600"},
      true);
  ASSERT_TRUE(awaitThePhoto(app));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the controls slide in
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); };
  // The pointer rests at the top of the picture, on no control (which would show its name).
  const std::vector<std::string> rest = {"mousemove", "640", "8"};
  ASSERT_EQ(xdotool(rest), 0);
  settle();
  const BitmapData before = grabWindow(_dir / "before.png");
  ASSERT_EQ(before.width(), 1280);

  ASSERT_EQ(xdotool({"mousemove", "450", "380"}), 0);
  ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
  for (int i = 1; i <= 20; ++i) {
    xdotool({"mousemove", std::to_string(450 + i * 20), std::to_string(380 + i % 2 * 200)});
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  ASSERT_EQ(xdotool(rest), 0);
  settle();
  const BitmapData stroke = grabWindow(_dir / "stroke.png");
  ASSERT_EQ(stroke.width(), 1280);
  ASSERT_GT(differingInTheMiddle(before, stroke), 1000) << "the stroke changed nothing";

  ASSERT_EQ(xdotool({"key", "ctrl+z"}), 0);
  settle();
  const BitmapData undone = grabWindow(_dir / "undone.png");
  ASSERT_EQ(undone.width(), 1280);
  EXPECT_EQ(differingInTheMiddle(before, undone), 0);

  ASSERT_EQ(xdotool({"key", "ctrl+shift+z"}), 0);
  settle();
  const BitmapData redone = grabWindow(_dir / "redone.png");
  ASSERT_EQ(redone.width(), 1280);
  EXPECT_EQ(differingInTheMiddle(stroke, redone), 0);
  EXPECT_EQ(app.wait(90), 0);
}

// A real X server (Xvfb) and a real mouse (xdotool): a pen stroke on the picture adds sites (the
// share button lights up at three), and the wheel zooms the canvas over the black margins.
TEST_F(AppEndToEnd, AMouseStrokeAddsSitesAndTheWheelZooms) {
  VEXELON_REQUIRE_FILE(PHOTO);
  VEXELON_REQUIRE_FILE("/usr/bin/Xvfb");
  VEXELON_REQUIRE_FILE("/usr/bin/xdotool");
  const XServer server = startXvfb();
  const std::string& number = server.number;
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  Env display("DISPLAY", (":" + number).c_str());
  Env driver("SDL_VIDEODRIVER", nullptr);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = std::string(asan ? asan : "") + ":detect_leaks=0";
  Env sanitizer("ASAN_OPTIONS", noLeakCheck.c_str());

  skipTheStartHint();
  const fs::path shot = _dir / "shot.png";
  // Long enough for a slow (sanitizer) build on a busy machine; the app quits by itself at the
  // end.
  testing::BackgroundProcess app({VEXELON_BINARY, PHOTO, "--verbose", "--window", "1280x800",
                                  "--exit-after-frames", "1280", "--screenshot", shot.string()},
                                 true);
  ASSERT_TRUE(awaitThePhoto(app));
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the controls slide in

  // A zigzag (sites on one line make no triangle) in the middle, away from the controls.
  ASSERT_EQ(xdotool({"mousemove", "450", "380"}), 0);
  ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
  for (int i = 1; i <= 20; ++i) {
    xdotool({"mousemove", std::to_string(450 + i * 20), std::to_string(380 + i % 2 * 200)});
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(xdotool({"mousemove", "640", "400", "click", "4"}), 0);
  // What the X server shows once the app is idle, and no longer presents: the changes, all of
  // them. (The picture saved at the end is drawn afresh.)
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const fs::path seenByX = _dir / "x.png";
  bool grabbed = false;
  if (fs::exists("/usr/bin/import")) {
    // The window on the screen: SDL may have made and dropped others while it set up.
    const ProcessResult found =
        testing::runProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "Vexelon"});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string id = found.out.substr(0, found.out.find('\n'));
    grabbed = testing::runProcess({"/usr/bin/timeout", "20", "/usr/bin/import", "-window", id,
                                   "png24:" + seenByX.string()})
                  .status == 0;
    EXPECT_TRUE(grabbed);
  }

  ASSERT_EQ(app.wait(60), 0);
  const BitmapData screen = load(shot);
  ASSERT_EQ(screen.width(), 1280);
  // The share pictogram at full opacity: three sites or more.
  EXPECT_GT(screen.getPixel32(233, 252) & 0xFF, 0xF0u);
  // Zoomed in about the middle, the picture now covers the margin.
  EXPECT_NE(screen.getPixel32(60, 400) & 0xFFFFFF, 0u);
  std::string rest;
  for (std::string line = app.readLine(5); !line.empty(); line = app.readLine(5)) {
    rest += line + "\n";
  }
  const Presents p = presentsIn(rest);
  ASSERT_EQ(p.frames, 1280) << rest;
  EXPECT_LT(p.last, p.frames) << "idle at the end";

  if (!grabbed) GTEST_SKIP() << "no /usr/bin/import (imagemagick) to read the X server's picture";
  const BitmapData x = load(seenByX);
  ASSERT_EQ(x.width(), 1280);
  ASSERT_EQ(x.height(), 800);
  const int differing = differingPixels(x, screen, 0, 0, 1280, 800);
  EXPECT_LT(differing, 1280 * 8) << "the window shows what the app last drew";
  EXPECT_GT(x.getPixel32(233, 252) & 0xFF, 0xF0u);
  EXPECT_NE(x.getPixel32(60, 400) & 0xFFFFFF, 0u);
}

// The desktop matches the window to the menu entry by its class, and shows its icon.
TEST_F(AppEndToEnd, TheWindowCarriesTheMenuEntrysClassAndIcon) {
  VEXELON_REQUIRE_FILE("/usr/bin/Xvfb");
  VEXELON_REQUIRE_FILE("/usr/bin/xdotool");
  VEXELON_REQUIRE_FILE("/usr/bin/xprop");
  const XServer server = startXvfb();
  const std::string& number = server.number;
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  Env display("DISPLAY", (":" + number).c_str());
  Env driver("SDL_VIDEODRIVER", nullptr);
  Env wmClass("SDL_VIDEO_X11_WMCLASS", nullptr);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = std::string(asan ? asan : "") + ":detect_leaks=0";
  Env sanitizer("ASAN_OPTIONS", noLeakCheck.c_str());
  testing::BackgroundProcess app({VEXELON_BINARY, "--exit-after-frames", "640"});

  // SDL may make a window and replace it while it sets up its renderer, so a window found may be
  // gone when its properties are read: look again until one answers with its icon.
  std::string id;
  ProcessResult props;
  for (int i = 0; i < 300; ++i) {
    const ProcessResult found =
        testing::runProcess({"/usr/bin/xdotool", "search", "--class", "^app\\.vexelon\\.Vexelon$"});
    if (found.status == 0) {
      id = found.out.substr(0, found.out.find('\n'));
      props = testing::runProcess({"/usr/bin/xprop", "-id", id, "WM_CLASS", "_NET_WM_ICON"});
      if (props.status == 0 && props.out.find("Icon (") != std::string::npos) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(id.empty()) << "no window of the class app.vexelon.Vexelon";
  ASSERT_EQ(props.status, 0) << props.err;
  EXPECT_NE(props.out.find("WM_CLASS(STRING) = \"app.vexelon.Vexelon\", \"app.vexelon.Vexelon\""),
            std::string::npos)
      << props.out.substr(0, 200);
  EXPECT_NE(props.out.find("Icon (128 x 128)"), std::string::npos) << props.out.substr(0, 400);
  EXPECT_EQ(app.wait(60), 0);
}

// The shell's debug lines are for whoever asks for them.
TEST_F(AppEndToEnd, DebugLinesOnlyWhenAskedFor) {
  const std::string photo = testdata::ORIENTATION + "/orientation_0.jpg";
  VEXELON_REQUIRE_FILE(photo);
  Env driver("SDL_VIDEODRIVER", "offscreen");
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = std::string(asan ? asan : "") + ":detect_leaks=0";
  Env sanitizer("ASAN_OPTIONS", noLeakCheck.c_str());
  struct Case {
    const char* flag;
    const char* debug;  // VEXELON_DEBUG
    bool lines;
  };
  const Case cases[] = {{nullptr, nullptr, false},
                        {nullptr, "0", false},
                        {"--verbose", nullptr, true},
                        {nullptr, "1", true}};
  for (const Case& c : cases) {
    Env debug("VEXELON_DEBUG", c.debug);
    std::vector<std::string> args = {photo, "--exit-after-frames", "128"};
    if (c.flag != nullptr) args.emplace_back(c.flag);
    const ProcessResult r = runVexelon(args);
    const std::string label =
        std::string(c.flag ? c.flag : "-") + " VEXELON_DEBUG=" + (c.debug ? c.debug : "unset");
    ASSERT_EQ(r.status, 0) << label << ": " << r.err;
    if (c.lines) {
      EXPECT_NE(r.err.find("photo in: "), std::string::npos) << label << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, "") << label;
    }
  }
}

TEST_F(AppEndToEnd, WithoutADisplayItSaysSoAndEnds) {
  Env display("DISPLAY", nullptr);
  Env wayland("WAYLAND_DISPLAY", nullptr);
  Env driver("SDL_VIDEODRIVER", nullptr);
  const ProcessResult r = runVexelon({});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vexelon
