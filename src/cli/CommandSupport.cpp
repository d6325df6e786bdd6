#include <iostream>

#include "cli/Commands.h"
#include "platform/File.h"

namespace vexelon::cli {

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      static constexpr char HEX[] = "0123456789abcdef";
      out += "\\x";
      out += HEX[u >> 4];
      out += HEX[u & 0xF];
    }
  }
  return out;
}

int fail(const std::string& message) {
  std::cerr << "vexelon: " << escapeControls(message) << '\n';
  return EXIT_USAGE;
}

int fail(const std::string& what, const std::string& problem) {
  return fail(what + ": " + problem);
}

Result<EatenPhoto> eatPhotoFile(Dizor& dizor, const std::string& path, ScreenSize screen) {
  auto photo = readPhotoFile(path);
  if (!photo) return photo.error();
  const auto scale = dizor.eat(photo->picture, screen.width, screen.height);
  if (!scale) return makeError(path + ": " + scale.error().message);
  return EatenPhoto{std::move(photo).value(), scale.value()};
}

Status writeOutput(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty()) {
    std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    if (!std::cout) return makeError("cannot write to standard output");
    return Ok{};
  }
  return writeFileAtomically(path, bytes);
}

}  // namespace vexelon::cli
