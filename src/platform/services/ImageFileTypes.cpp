/*
 * Tells by the extension alone, not the contents, whether a name is a photo's or a project's; both
 * tests share one case-blind comparison.
 */
#include "platform/services/ImageFileTypes.h"

#include <cctype>
#include <span>

namespace vexelon {

namespace {

bool endsInOneOf(std::string_view name, std::span<const std::string_view> extensions) {
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, so ".jpg" has no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  for (const std::string_view known : extensions) {
    if (known.size() != ext.size()) continue;
    bool same = true;
    for (size_t i = 0; i < ext.size() && same; ++i) {
      // Only the name is lowered, so the tables must be in lowercase.
      same = std::tolower(static_cast<unsigned char>(ext[i])) == known[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

bool isImageFileName(std::string_view name) {
  return endsInOneOf(name, IMAGE_EXTENSIONS);
}

bool isOpenedFileName(std::string_view name) {
  return endsInOneOf(name, OPENED_EXTENSIONS);
}

}  // namespace vexelon
