// Plays a seeded stream of real user actions on the whole shell, headless, and checks the
// store and the shell after every one.
#include "support/SessionDriver.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "support/Session.h"
#include "support/SessionCrash.h"
#include "ui/ActivityIndicator.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing::session {

// Kept out of its callers' files: inlined there, GCC 12 sees an overlap that is not (-Wrestrict).
std::string pointText(const Point& p) {
  // The fractions are cut off for reading only; a replay comes from the seed, not from these
  // numbers.
  return "(" + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) +
         ")";
}

namespace {

// FNV-1a over the bytes of s, going on from h, so the order of the calls counts. The product is
// meant to wrap at 64 bits, and the unsigned char keeps bytes above 127 from being sign-extended.
uint64_t fnv(uint64_t h, const std::string& s) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

}  // namespace

// Each step needs the ones before it. On a failure it records the reason and returns at once, and
// run() still calls tearDown() for whatever was made by then.
bool Session::launch() {
  // The process id and the seed keep sessions that run side by side out of each other's folders.
  _dir = std::filesystem::temp_directory_path() /
         ("vexelon-session-" + std::to_string(::getpid()) + "-" + std::to_string(_options.seed));
  std::error_code ec;
  std::filesystem::remove_all(_dir, ec);
  std::filesystem::create_directories(_dir / "config", ec);
  // Speaks for create_directories alone, which has overwritten the result of the removal; a folder
  // that was not there to remove is no error.
  if (ec) {
    fail("cannot make the scratch folder " + _dir.string() + ": " + ec.message());
    return false;
  }
  // Has to come before the settings are first opened, so that they are kept in the scratch folder.
  _config.emplace("VEXELON_CONFIG_DIR", (_dir / "config").c_str());
  {
    // The store lives in a scope of its own and is flushed, so that the one opened for the shell
    // further down reads the export folder from disk.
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
  // Only a pointer is kept; the session does not own the photos.
  _photos = *photos;

  static constexpr int SCREENS[][2] = {{640, 480}, {800, 480}, {480, 800}, {1024, 768}, {568, 320}};
  _report.screenWidth = _options.stageWidth;
  _report.screenHeight = _options.stageHeight;
  // One size that is missing drops both, and the seed picks the screen: seed 7 gives 7 % 5 = 2, so
  // 480 by 800. A replay with the same seed gets the same one.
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
  _services.gallery.folder = (_dir / "Pictures").string();
  _assets = std::make_unique<AssetLibrary>();
  _stage = std::make_unique<Stage>(_report.screenWidth, _report.screenHeight);
  Result<SettingsStore> store = SettingsStore::open(Vexelon::COOKIE_NAME);
  if (!store) {
    fail("cannot open the settings: " + store.error().message);
    return false;
  }
  _app = std::make_shared<Vexelon>(_engine, *_assets, _services, std::move(store).value());
  // Renders take no time on the session's clock, so that a replay follows every stroke alike.
  _app->liveStroke().setClock([] { return 0.0; });
  _stage->addChild(_app);
  // Plays the title to its end, so that the first action does not fall into it.
  frames(TITLE_DONE_FRAME);
  return true;
}

// Also right after a launch that stopped half way, as resetting an empty pointer does nothing. The
// shell goes before the stage and the assets it was built with, and the scratch folder goes last.
void Session::tearDown() {
  // The stage was handed the shared pointer as well, so the shell is taken off it before the
  // session lets go of its own.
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
  // One frame delivers the answers that are due, polls the services, advances the engine and then
  // ticks the stage, so the stage sees what arrived in the same frame.
  for (int i = 0; i < n; ++i) {
    for (size_t a = 0; a < _answers.size();) {
      // A delay of 1 is answered in the very next frame.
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
      // The next answer slides into this place, so the index stays where it is.
      _answers.erase(_answers.begin() + static_cast<std::ptrdiff_t>(a));
    }
    _services.gallery.poll();
    _services.camera.poll();
    // A fixed step: the engine's time follows the number of frames and not the machine's speed.
    _engine.advance(1.0 / Vexelon::FPS);
    _stage->tick();
    ++_report.frames;
  }
}

// True when nothing is left that could still change the shell by itself: no delay running, no
// photo being acquired, no indicator on the screen and no gallery answer owed. The checks for a
// settled shell rest on this.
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
    // Some work runs on threads of its own (a picture being written): past a second of frames
    // the session waits for it in real time too.
    if (i >= Vexelon::FPS) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Asked once more because the last frame of the loop may have finished the work.
  return idle();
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
      {SessionAction::Undo, 7},
      {SessionAction::Redo, 4},
  };
  // Over the share panel most presses are for its buttons; the rest go nowhere.
  static constexpr Weighted SHARING[] = {
      {SessionAction::Save, 30}, {SessionAction::ExportPdf, 20}, {SessionAction::ClosePanel, 35},
      {SessionAction::Key, 5},   {SessionAction::Stroke, 5},     {SessionAction::Wheel, 5},
  };
  // The roll walks down the table, taking off each weight it passes. Among the editing actions,
  // with a total of 108, a roll of 20 becomes 17 after the photo and 5 after the generator, which
  // is below 16 and so picks the stroke.
  const auto pick = [this](const auto& table) {
    int total = 0;
    for (const Weighted& w : table) total += w.weight;
    int roll = _dice.between(0, total - 1);
    for (const Weighted& w : table) {
      if (roll < w.weight) return w.action;
      roll -= w.weight;
    }
    // The roll is below the total, so the loop has returned by now; this only gives the function
    // its value.
    return table[0].action;
  };
  return panelShown() ? pick(SHARING) : pick(EDITING);
}

// Returns whether the action was taken. Strokes, taps, pinches, the wheel, pans, keys and the
// closing of the panel have no refusal to report and always count as acted; the others judge for
// themselves.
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
    case SessionAction::Undo:
    case SessionAction::Redo:
      return historyAction(action == SessionAction::Undo, what);
  }
  return false;
}

SessionReport Session::run() {
  const auto start = std::chrono::steady_clock::now();
  // Emptied before the handlers are set, so that a crash does not list the actions of an earlier
  // session in the same process.
  g_recent.count = 0;
  g_recent.next = 0;
  CrashContext crashContext;
  // Seeded before the launch, so that what is drawn from Random while the shell is built belongs
  // to the replay too.
  Random::seed(_options.seed);

  // The digest takes in the line of each action and, at the end, the sites, so two runs of one
  // seed can be compared by a single number.
  uint64_t digest = 0xCBF29CE484222325ULL;
  if (launch()) {
    // The tour brings the first photo (until then only the start screen answers), and shares
    // every real photo once with sites on it, so that the working buffers the largest one needs
    // are made within the warm-up: they are kept for the next render, by design.
    for (int i = 0; _options.tour && i < static_cast<int>(_photos->size()); ++i) {
      // Six actions for each photo, so three photos make a tour of 18. The number beside an action
      // is the photo's index or the generator's type; -1 stands where there is nothing to choose.
      _tour.insert(_tour.end(), {{SessionAction::LoadPhoto, i},
                                 {SessionAction::Generator, 0},
                                 {SessionAction::OpenShare, -1},
                                 {SessionAction::Save, -1},
                                 {SessionAction::ExportPdf, -1},
                                 {SessionAction::ClosePanel, -1}});
    }
    // Without a tour the session still has to begin with a photo, because the start screen answers
    // nothing else.
    if (_tour.empty()) _tour.emplace_back(SessionAction::LoadPhoto, -1);
    // The warm-up takes at most a third of the session: with 90 actions, a warm-up of 50 is cut to
    // 30, which leaves 60 to be measured against it.
    const int warmUp = std::min(_options.memoryWarmUp, _options.actions / 3);
    _report.memoryChecked = _options.checkMemory && !ADDRESS_SANITIZED;
    int64_t baseline = 0;
    for (_index = 0; _index < _options.actions && _report.passed; ++_index) {
      SessionAction action;
      // Reset for each action, so that a choice made by the tour does not carry over to the
      // actions from the dice.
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
      // Raised again only by an accepted generator run within this action.
      _capDue = false;
      const bool wasShown = panelShown();
      const bool acted = play(action, what);
      ++_report.played[static_cast<size_t>(action)];
      // A refused action is counted as played too, so the refused ones are a part of the played.
      if (!acted) ++_report.refused[static_cast<size_t>(action)];
      // Mostly the user waits for the shell; now and then the next press comes at once.
      const bool patient = _index == 0 || _dice.chance(0.85);
      const bool settled = patient && waitIdle();
      if (patient && !settled) _problems.emplace_back("the shell never went idle");
      // Idle does not mean that the panels have stopped moving, so they get the frames for that
      // before the shell is checked.
      if (settled) frames(PANEL_MOVE_FRAMES);
      // The first photo shows every control 0.75 s later, whatever the user did meanwhile.
      if (_index == 0) frames(FIRST_PHOTO_SHOW_ALL_FRAMES);
      if (!patient) frames(_dice.between(0, 6));

      // The frame count is part of the line and so of the digest: a run that differs only in its
      // timing gives another digest.
      const std::string line =
          "#" + std::to_string(_index) + " f" + std::to_string(_report.frames) + " " + what +
          (acted ? "" : " [refused]") + " | sites " + std::to_string(_app->dizor().numSites());
      remember(line);
      digest = fnv(digest, line);

      std::optional<std::string> problem;
      // What an action noted itself comes before the checks below, and only the first of it is
      // reported.
      if (!_problems.empty()) {
        problem = _problems.front();
        _problems.clear();
      }
      // The limit on generated sites applies only after an accepted run that has come to its end;
      // at other times the number of sites is left open. Each check further down runs only if
      // those before it found nothing.
      if (!problem) problem = checkStore(settled && _capDue ? GENERATED_SITES_LIMIT : SIZE_MAX);
      if (!problem) problem = checkShell(settled);
      if (!problem) problem = followHistory(action, acted, settled);
      if (!problem && _options.check) problem = _options.check(*_app);
      if (problem) {
        fail(*problem);
        break;
      }
      _report.sitesPeak = std::max(_report.sitesPeak, _app->dizor().numSites());
      // Counts a panel that was gone before the action and is shown after it, so one that stays
      // open over several actions counts once.
      if (!wasShown && panelShown()) ++_report.sharePanels;

      // With an interval of 50 the samples follow the 50th, the 100th action and so on; zero turns
      // them off.
      if (_options.memorySampleEvery > 0 && (_index + 1) % _options.memorySampleEvery == 0) {
        const int64_t rss = sampleMemory();
        // Taking the sample can fail the session by itself, and its numbers are then not used.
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
        // The baseline is the highest sample of the warm-up, and later ones may exceed it by the
        // margin: 200 MiB with a margin of 64 fails above 264. If no sample falls within the
        // warm-up, the baseline stays zero and no bound applies.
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
    // Folded in after a failure too, in the order of the store, so the same sites in another order
    // give another digest.
    for (const Site* s : _app->dizor().sites()) {
      digest = fnv(digest, std::to_string(s->x) + "," + std::to_string(s->y));
    }
  }
  // Runs after a failed launch as well as after a whole session.
  tearDown();
  _report.digest = digest;
  _report.peakResidentKiB = peakResidentKiB();
  _report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return _report;
}

}  // namespace vexelon::testing::session

namespace vexelon::testing {

using session::ACTION_NAMES;
using session::Session;

// The value is used as an index unchecked, so the names have to stand in the order of the
// enumeration.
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
    // The columns are padded to line up; a line too long for the buffer is cut, not written past
    // its end.
    std::snprintf(line, sizeof line, "  %-12s %6d  (%d)\n", ACTION_NAMES[i], played[i], refused[i]);
    out << line;
  }
  out << "photos taken " << photosTaken << ", refused " << photosRefused << "; generator runs "
      << generatorRuns << "; clears " << clears << "; share panels " << sharePanels
      << "; gallery answers " << galleryCompleted << " saved, " << galleryFailed
      << " errors; PDF mails " << pdfMails << "\n";
  out << "sites peak " << sitesPeak << "\n";
  out << "resident memory samples (MiB):";
  // Whole MiB, rounded down: 2047 KiB show as 1.
  for (int64_t kib : residentKiB) out << " " << kib / 1024;
  out << (memoryChecked ? " (heap in use bounded)" : " (not checked)");
  out << "\npeak resident memory " << peakResidentKiB / 1024 << " MiB\n";
  if (!passed) out << failure << "\n";
  return out.str();
}

// Each call has a session of its own, so nothing kept in its members passes from one run to the
// next.
SessionReport runSession(const SessionOptions& options) {
  Session session(options);
  return session.run();
}

}  // namespace vexelon::testing
