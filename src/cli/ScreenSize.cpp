/*
 * Reads a screen size such as 1024x768, refusing text that is not exactly two sides in range.
 */
#include "cli/ScreenSize.h"

#include <charconv>

namespace vexelon::cli {

namespace {
bool parseSide(const char* first, const char* last, int& out) {
  // Stopping short of last is a failure: in 1024x768x2 the height text is 768x2, which reads as
  // 768 and leaves x2.
  const auto [end, ec] = std::from_chars(first, last, out);
  return ec == std::errc{} && end == last && out >= 1 && out <= MAX_SCREEN_SIDE;
}
}  // namespace

std::optional<ScreenSize> parseScreenSize(const std::string& text) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  ScreenSize s;
  const char* begin = text.data();
  if (!parseSide(begin, begin + x, s.width)) return std::nullopt;
  if (!parseSide(begin + x + 1, begin + text.size(), s.height)) return std::nullopt;
  return s;
}

}  // namespace vexelon::cli
