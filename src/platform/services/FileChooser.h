#pragma once

#include <string>
#include <vector>

#include "platform/base/Result.h"
#include "platform/services/ChildProcess.h"

namespace vexelon {

// The desktop's own file chooser, run as a program: zenity or kdialog, whichever is on $PATH
// (kdialog first on a KDE desktop, zenity first elsewhere). The XDG desktop portal is not used: its
// answer is a D-Bus signal sent to the caller alone, which a gdbus command line cannot wait for
// reliably.
class FileChooser {
 public:
  enum class Kind { None, Zenity, Kdialog };
  enum class Outcome { Idle, Running, Chosen, Cancelled, Failed };

  static constexpr const char* TITLE = "Choose a photo or a project";
  static constexpr const char* SAVE_TITLE = "Save the picture as";
  static constexpr const char* SAVE_PROJECT_TITLE = "Save the project as";
  // What a save chooser offers to keep.
  enum class Saving { Picture, Project };

  // The chooser this desktop has now; Kind::None when there is none.
  static FileChooser find();

  Kind kind() const { return _kind; }
  const std::string& program() const { return _program; }
  bool available() const { return _kind != Kind::None; }

  // The arguments after the program's name, opening in `folder`, filtered to photos.
  std::vector<std::string> arguments(const std::string& folder) const;
  // The same for saving a picture: `suggested` (a whole path) is offered, and the chooser
  // asks before a file is replaced.
  std::vector<std::string> saveArguments(const std::string& suggested,
                                         Saving saving = Saving::Picture) const;

  // Opens the chooser; it stays open while the app goes on.
  Status start(const std::string& folder);
  Status startSave(const std::string& suggested, Saving saving = Saving::Picture);
  bool running() const { return _outcome == Outcome::Running; }
  // Looks in on it without waiting: Running while it is open, then how it ended, once; Idle
  // after that and before it was started. Exit status 0 with a path is a choice, 1 (or 0
  // with nothing) the user closing it; anything else, or a signal, a failure.
  Outcome poll();
  // Once Chosen: the file.
  const std::string& chosenPath() const { return _chosen; }

 private:
  Status launch(std::vector<std::string> args);

  Kind _kind = Kind::None;
  std::string _program;
  ChildProcess _process;
  Outcome _outcome = Outcome::Idle;
  std::string _chosen;
};

}  // namespace vexelon
