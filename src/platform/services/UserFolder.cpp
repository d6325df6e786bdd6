/*
 * Resolves a folder of the user's desktop to an absolute path without trailing slashes. find takes
 * home first, since it needs it both to judge the tool's answer and to build the fallback.
 */
#include "platform/services/UserFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/base/Result.h"
#include "platform/services/ChildProcess.h"
#include "platform/services/XdgEmailComposer.h"

namespace vexelon {

std::string UserFolder::withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string UserFolder::home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return withoutTrailingSlashes(home);
  }
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return withoutTrailingSlashes(pw->pw_dir);
  }
  return "/";
}

std::string UserFolder::find(const std::string& kind, const std::string& fallbackName) {
  const std::string homeFolder = home();
  const std::string program = XdgEmailComposer::findOnPath("xdg-user-dir");
  if (!program.empty()) {
    Result<ChildProcess> ran = ChildProcess::run({program, kind});
    if (ran && ran->exitStatus() == 0) {
      std::string folder = ran->output();
      if (!folder.empty() && folder.back() == '\n') folder.pop_back();
      folder = withoutTrailingSlashes(std::move(folder));
      // Both sides are trimmed, so an answer of "/home/u/" equals a home of "/home/u" and falls
      // through to "/home/u/Pictures". Relative or empty answers fall through too.
      if (!folder.empty() && folder.front() == '/' && folder != homeFolder) return folder;
    }
  }
  return homeFolder == "/" ? "/" + fallbackName : homeFolder + "/" + fallbackName;
}

}  // namespace vexelon
