/*
 * Helpers the subcommands share for reading photos, writing output and reporting errors. A photo
 * comes from a file or from standard input and is then fitted by the engine, with failures passed
 * up as results whose message names the input. The command prints that message through fail, which
 * escapes it and supplies the exit status.
 */
#include <array>
#include <charconv>
#include <iostream>

#include "cli/Commands.h"
#include "cli/StandardStreams.h"
#include "platform/base/File.h"

namespace vexelon::cli {

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Compared as unsigned, so bytes from 0x80 up pass unchanged and UTF-8 names stay readable.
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
      // High half first, then low: the escape character 0x1B becomes \x1b.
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

Result<Photo> readPhotoArgument(const std::string& path) {
  if (!isStandardStream(path)) return readPhotoFile(path);
  auto bytes = readStandardInput();
  if (!bytes) return bytes.error();
  auto photo = readPhoto(*bytes);
  // readPhoto sees only bytes, so the name of the source is added here.
  if (!photo) return makeError(std::string(STANDARD_INPUT_NAME) + ": " + photo.error().message);
  return photo;
}

Result<EatenPhoto> eatPhotoFile(Dizor& dizor, const std::string& path, ScreenSize screen) {
  auto photo = readPhotoArgument(path);
  if (!photo) return photo.error();
  const auto scale = dizor.eat(photo->picture, screen.width, screen.height);
  if (!scale) {
    const std::string name = isStandardStream(path) ? STANDARD_INPUT_NAME : path;
    return makeError(name + ": " + scale.error().message);
  }
  return EatenPhoto{std::move(photo).value(), scale.value()};
}

Status writeOutput(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty() || isStandardStream(path)) return writeStandardOutput(bytes);
  return writeFileAtomically(path, bytes);
}

std::string shortestText(double value) {
  std::array<char, 32> text{};
  // Without a precision, to_chars writes the shortest text that reads back equal, at most 24
  // characters for a double.
  auto* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return {text.data(), end};
}

}  // namespace vexelon::cli
