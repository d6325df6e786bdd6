#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexelon {
class Vexelon;
}  // namespace vexelon

namespace vexelon::testing {

// What a user does, as a session plays it.
enum class SessionAction {
  LoadPhoto,
  Generator,
  Stroke,
  Tap,
  GumStroke,
  PenToggle,
  Pinch,
  Wheel,
  Pan,
  StyleNext,
  StylePrevious,
  MixModifier,
  OutlineModifier,
  Clear,
  OpenShare,
  Save,
  ExportPdf,
  ClosePanel,
  Key,
  Undo,
  Redo,
};
inline constexpr size_t SESSION_ACTION_KINDS = 21;
const char* sessionActionName(SessionAction action);

struct SessionOptions {
  uint64_t seed = 1;
  int actions = 1000;
  // The screen; 0 × 0 picks one of a few phone and desktop sizes by the seed.
  int stageWidth = 0;
  int stageHeight = 0;
  // Resident memory is sampled every so many actions, each time in the same state (a small
  // photo of the sampler's own loaded, the allocator trimmed), so the sampling is part of the
  // session. The samples up to the warm-up set the baseline (caches and pools fill up there); a
  // later sample above the baseline by more than the margin fails the session. The margin
  // leaves room for what the render keeps by design: its working buffers stay at the largest
  // size any render needed (about 90 MiB more after the heaviest styles on 7600 sites at
  // 800 x 480 than after light ones), and a session reaches new heights of that now and then.
  int memorySampleEvery = 500;
  int memoryWarmUp = 2000;
  double memoryMarginMiB = 128;
  // Under the address sanitizer the samples are only reported: its quarantine and shadow
  // memory make resident memory no measure of the program's, and its leak checker covers
  // leaks there.
  bool checkMemory = true;
  // The opening tour shares every real photo once before the random actions, so that the
  // buffers kept for the largest one are made within the memory warm-up. Without it the
  // session opens with one random photo.
  bool tour = true;
  // Called with a line at each memory sample, when set.
  std::function<void(const std::string&)> progress;
  // A further check after every action, when set: a message fails the session there.
  std::function<std::optional<std::string>(const Vexelon& app)> check;
};

struct SessionReport {
  bool passed = true;
  // The first failure: the seed, the action's index and the actions that led to it.
  std::string failure;
  std::array<int, SESSION_ACTION_KINDS> played{};
  // Presses the guards refused or that found their control out of reach.
  std::array<int, SESSION_ACTION_KINDS> refused{};
  int photosTaken = 0;
  int photosRefused = 0;
  int generatorRuns = 0;
  int clears = 0;
  int sharePanels = 0;
  int galleryCompleted = 0;
  int galleryFailed = 0;
  int pdfMails = 0;
  uint32_t sitesPeak = 0;
  int64_t frames = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  // Resident memory in KiB: the samples, and the process's peak (getrusage).
  std::vector<int64_t> residentKiB;
  int64_t peakResidentKiB = 0;
  bool memoryChecked = false;
  double seconds = 0;
  // Of every action's description and the final sites: equal for two runs of one seed.
  uint64_t digest = 0;

  std::string summary() const;
};

// Plays `options.actions` random user actions, reproducibly from the seed, on the whole shell
// headless with recording services, checking the store and the shell after each one. Stops
// at the first failure. Not reentrant: one session at a time per process.
SessionReport runSession(const SessionOptions& options);

}  // namespace vexelon::testing
