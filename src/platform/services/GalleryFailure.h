#pragma once

#include <string>

namespace vexelon {

// What a gallery's error event is about, so that the user is told what failed and where.
struct GalleryFailure {
  enum class Action { Unknown, Read, Save };

  Action action = Action::Unknown;
  // The photo file that was read, or the folder the picture was to be saved in.
  std::string path;
  // The cause, in the system's words.
  std::string reason;
};

}  // namespace vexelon
