/*
 * Picks the artwork folder and turns asset names into clips. The folder is settled once, at
 * construction, so changing the variable later has no effect on a library already made. create()
 * then looks in the map of parsed files, loads on a miss, and builds the clip from the stored
 * asset.
 */
#include "ass/AssetLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/base/ExecutablePath.h"

namespace vexelon {
namespace {

// Names come from code, but a name that could leave the folder is refused all the same.
bool plainName(std::string_view name) {
  if (name.empty()) return false;
  // Dots and slashes are outside the accepted set, so "../x" and "BClear.svg" are both refused
  // while "BClear" passes.
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

AssetLibrary::AssetLibrary() : _folder(defaultFolder()) {}

AssetLibrary::AssetLibrary(std::string folder) : _folder(std::move(folder)) {}

std::string AssetLibrary::defaultFolder() {
  const Result<std::string> program = executablePath();
  return folderFor(std::getenv(FOLDER_VARIABLE), program ? program.value() : std::string());
}

std::string AssetLibrary::folderFor(const char* variable, const std::string& programPath) {
  // A set variable wins without a check that the folder exists; a wrong one shows up later as a
  // load error from create().
  if (variable != nullptr && variable[0] != '\0') return variable;
  // An installed program must not depend on the tree it was built from, which may be gone.
  if (!programPath.empty()) {
    // With the program at /opt/bin/vexelon and the directory ../share/vexelon/art, the normalised
    // result is /opt/share/vexelon/art.
    const std::filesystem::path installed =
        std::filesystem::path(programPath).parent_path() / VEXELON_INSTALLED_ASSET_DIR;
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec)) return installed.lexically_normal().string();
  }
  return VEXELON_DEFAULT_ASSET_DIR;
}

Result<std::shared_ptr<MovieClip>> AssetLibrary::create(std::string_view name) {
  auto it = _parsed.find(name);
  if (it == _parsed.end()) {
    // Checked on a miss only, because a name already in the map passed this test when it was
    // stored.
    if (!plainName(name)) {
      return makeError("no artwork can be named \"" + std::string(name) + "\"");
    }
    std::string path = _folder;
    // Makes "/art" and "/art/" both lead to "/art/BClear.svg".
    if (!path.empty() && path.back() != '/') path += '/';
    path += std::string(name) + ".svg";
    Result<SvgAsset> asset = SvgAsset::fromFile(path);
    if (!asset) {
      return makeError("cannot load the artwork \"" + std::string(name) +
                       "\": " + asset.error().message);
    }
    // Reached only after a successful load, so a failure is not remembered and the next request
    // tries the file again.
    it = _parsed.emplace(std::string(name), std::move(*asset)).first;
  }
  return it->second.instantiate();
}

}  // namespace vexelon
