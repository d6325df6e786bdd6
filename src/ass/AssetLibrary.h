#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Result.h"
#include "platform/display/MovieClip.h"
#include "platform/display/SvgAsset.h"

namespace vexelon {

// The artwork the code addresses by name: the asset "BClear" is the file BClear.svg in the
// artwork folder. Each file is read and parsed once; every request gets a tree of its own.
class AssetLibrary {
 public:
  // The variable that points the app at another artwork folder.
  static constexpr const char* FOLDER_VARIABLE = "VEXELON_ASSET_DIR";

  // The folder named by VEXELON_ASSET_DIR, else the one installed with the program
  // (<program's folder>/../share/vexelon/art), else the source tree's, for builds run in place.
  AssetLibrary();
  explicit AssetLibrary(std::string folder);

  static std::string defaultFolder();
  // The same choice for the variable's value (nullptr or empty: unset) and a program path.
  static std::string folderFor(const char* variable, const std::string& programPath);
  const std::string& folder() const { return _folder; }

  // A fresh clip of the named asset, stopped on frame 1. Names are plain file names without
  // the extension; a missing or unreadable file gives an error naming the asset and the path.
  Result<std::shared_ptr<MovieClip>> create(std::string_view name);

 private:
  std::string _folder;
  std::map<std::string, SvgAsset, std::less<>> _parsed;
};

}  // namespace vexelon
