#pragma once

#include <string>

namespace vexelon {

// The user's own folders of the desktop, as `xdg-user-dir` names them.
struct UserFolder {
  // $HOME, else the account's home folder, else "/".
  static std::string home();
  // `xdg-user-dir KIND` (PICTURES, DOCUMENTS, ...); home/fallbackName when it is missing, fails,
  // or names the home folder itself (its answer for a folder that was never set up).
  static std::string find(const std::string& kind, const std::string& fallbackName);
  // The path without the slashes at its end ("/" stays "/").
  static std::string withoutTrailingSlashes(std::string path);
};

}  // namespace vexelon
