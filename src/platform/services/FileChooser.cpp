/*
 * Finds a chooser program, turns a request into that program's command line, runs it as a child
 * process and reads the answer from its output and exit status. start() and startSave() both end
 * in launch(), which allows one chooser at a time. After that poll() has to be called until it
 * returns something other than Running; after Chosen, chosenPath() holds the file until the next
 * launch.
 */
#include "platform/services/FileChooser.h"

#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "platform/services/ImageFileTypes.h"
#include "platform/services/XdgEmailComposer.h"

namespace vexelon {

namespace {

// The variable may hold several names separated by colons, so KDE is searched for inside it; unset
// counts as not KDE.
bool onKdeDesktop() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop != nullptr && std::string_view(desktop).find("KDE") != std::string_view::npos;
}

// What the app can write, by the extensions that choose the format.
constexpr std::string_view SAVE_EXTENSIONS[] = {"png", "jpg", "jpeg", "svg", "pdf"};
constexpr std::string_view SAVE_LABEL = "Pictures and drawings";
constexpr std::string_view OPEN_LABEL = "Photos and projects";
constexpr std::string_view PROJECT_EXTENSIONS[] = {"vexelon"};
constexpr std::string_view PROJECT_LABEL = "Vexelon projects";

// Shifts each character by the distance between the cases, so `ext` may hold only lowercase a to
// z; a digit would come out as another character.
std::string upper(std::string_view ext) {
  std::string u(ext);
  for (char& c : u) c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// GTK matches file patterns case by case, so each extension is given in both cases.
std::string zenityFilter(std::string_view label, std::span<const std::string_view> extensions) {
  // For the projects this gives "--file-filter=Vexelon projects | *.vexelon *.VEXELON".
  std::string filter = "--file-filter=";
  filter.append(label).append(" |");
  for (const std::string_view ext : extensions) {
    filter.append(" *.").append(ext).append(" *.").append(upper(ext));
  }
  return filter;
}

std::string kdialogFilter(std::string_view label, std::span<const std::string_view> extensions) {
  std::string filter(label);
  filter += " (";
  for (const std::string_view ext : extensions) {
    if (filter.back() != '(') filter += ' ';
    filter.append("*.").append(ext);
  }
  return filter + ")";
}

}  // namespace

FileChooser FileChooser::find() {
  const Kind order[2] = {onKdeDesktop() ? Kind::Kdialog : Kind::Zenity,
                         onKdeDesktop() ? Kind::Zenity : Kind::Kdialog};
  // Stays Kind::None when neither program is found, which makes launch() refuse.
  FileChooser chooser;
  for (const Kind kind : order) {
    std::string program = XdgEmailComposer::findOnPath(kind == Kind::Zenity ? "zenity" : "kdialog");
    if (program.empty()) continue;
    chooser._kind = kind;
    chooser._program = std::move(program);
    break;
  }
  return chooser;
}

std::vector<std::string> FileChooser::arguments(const std::string& folder) const {
  std::string start = folder;
  // The slash makes the chooser open inside the folder instead of selecting it in its parent. An
  // empty folder stays empty, since a slash alone would mean the root.
  if (!start.empty() && start.back() != '/') start += '/';
  switch (_kind) {
    case Kind::Zenity:
      return {"--file-selection", std::string("--title=") + TITLE, "--filename=" + start,
              zenityFilter(OPEN_LABEL, OPENED_EXTENSIONS)};
    case Kind::Kdialog:
      return {"--title", TITLE, "--getopenfilename", start,
              kdialogFilter(OPEN_LABEL, OPENED_EXTENSIONS)};
    case Kind::None:
      break;
  }
  return {};
}

std::vector<std::string> FileChooser::saveArguments(const std::string& suggested,
                                                    Saving saving) const {
  const bool project = saving == Saving::Project;
  const char* title = project ? SAVE_PROJECT_TITLE : SAVE_TITLE;
  const std::string_view label = project ? PROJECT_LABEL : SAVE_LABEL;
  // The two arrays differ in length and so in type; as spans they give the conditional one type.
  const std::span<const std::string_view> extensions =
      project ? std::span<const std::string_view>(PROJECT_EXTENSIONS)
              : std::span<const std::string_view>(SAVE_EXTENSIONS);
  switch (_kind) {
    case Kind::Zenity:
      return {"--file-selection",           "--save",
              "--confirm-overwrite",        std::string("--title=") + title,
              "--filename=" + suggested,    zenityFilter(label, extensions),
              "--file-filter=All files | *"};
    case Kind::Kdialog:
      // Its save dialog asks before replacing a file of its own accord.
      return {"--title", title, "--getsavefilename", suggested, kdialogFilter(label, extensions)};
    case Kind::None:
      break;
  }
  return {};
}

Status FileChooser::start(const std::string& folder) {
  return launch(arguments(folder));
}

Status FileChooser::startSave(const std::string& suggested, Saving saving) {
  return launch(saveArguments(suggested, saving));
}

Status FileChooser::launch(std::vector<std::string> args) {
  if (!available()) return makeError("this desktop has no file chooser");
  if (running()) return makeError("the file chooser is open already");
  std::vector<std::string> argv{_program};
  for (std::string& a : args) argv.push_back(std::move(a));
  Result<ChildProcess> process = ChildProcess::start(argv);
  // A failed start leaves the outcome and the last chosen path as they were.
  if (!process) return process.error();
  _process = std::move(process).value();
  _outcome = Outcome::Running;
  _chosen.clear();
  return Ok{};
}

FileChooser::Outcome FileChooser::poll() {
  if (_outcome != Outcome::Running) return Outcome::Idle;
  if (!_process.poll()) return Outcome::Running;
  std::string path = _process.output();
  // The program ends the path with a newline; only that one is removed, as a file name may itself
  // contain newlines.
  if (!path.empty() && path.back() == '\n') path.pop_back();
  const int status = _process.exitStatus();
  if (status == 0 && !path.empty()) {
    _chosen = std::move(path);
    _outcome = Outcome::Chosen;
  } else if (status == 0 || status == 1) {
    _outcome = Outcome::Cancelled;
  } else {
    _outcome = Outcome::Failed;
  }
  _process = ChildProcess();
  // Hands the result over once and goes back to Idle, so that launch() can run again.
  return std::exchange(_outcome, Outcome::Idle);
}

}  // namespace vexelon
