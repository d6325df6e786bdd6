#include "platform/services/ImageFileTypes.h"

#include <cctype>

namespace vexelon {

bool isImageFileName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  for (const std::string_view known : IMAGE_EXTENSIONS) {
    if (known.size() != ext.size()) continue;
    bool same = true;
    for (size_t i = 0; i < ext.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(ext[i])) == known[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace vexelon
