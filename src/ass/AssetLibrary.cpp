#include "ass/AssetLibrary.h"

#include <cstdlib>

namespace vexelon {
namespace {

// Names come from code, but a name that could leave the folder is refused all the same.
bool plainName(std::string_view name) {
  if (name.empty()) return false;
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
  const char* env = std::getenv(FOLDER_VARIABLE);
  if (env != nullptr && env[0] != '\0') return env;
  return VEXELON_DEFAULT_ASSET_DIR;
}

Result<std::shared_ptr<MovieClip>> AssetLibrary::create(std::string_view name) {
  auto it = _parsed.find(name);
  if (it == _parsed.end()) {
    if (!plainName(name)) {
      return makeError("no artwork can be named \"" + std::string(name) + "\"");
    }
    std::string path = _folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += std::string(name) + ".svg";
    Result<SvgAsset> asset = SvgAsset::fromFile(path);
    if (!asset) {
      return makeError("cannot load the artwork \"" + std::string(name) +
                       "\": " + asset.error().message);
    }
    it = _parsed.emplace(std::string(name), std::move(*asset)).first;
  }
  return it->second.instantiate();
}

}  // namespace vexelon
