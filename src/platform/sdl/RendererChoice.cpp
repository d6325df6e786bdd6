/*
 * Settles the renderer in steps: a recognised forced word wins, then an empty or software driver
 * name, and last the OpenGL's own string. Names are compared as lowercased copies, and nothing is
 * kept between calls.
 */
#include "platform/sdl/RendererChoice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vexelon {
namespace {

// std::tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

bool isSoftwareOpenGl(std::string_view glRenderer) {
  // Mesa's three rasterisers on the processor (swrast also as the name it reports), Apple's
  // and Windows' fallbacks.
  static constexpr std::array<std::string_view, 6> SOFTWARE = {
      "llvmpipe",          "softpipe",           "swrast", "software rasterizer",
      "software renderer", "basic render driver"};
  // Entries in SOFTWARE must be lower case to match this, wherever in the name they stand.
  const std::string name = lowered(glRenderer);
  return std::any_of(SOFTWARE.begin(), SOFTWARE.end(),
                     [&](std::string_view w) { return contains(name, w); });
}

RendererKind chooseRenderer(std::string_view forced, std::string_view driver,
                            std::string_view glRenderer) {
  const std::string word = lowered(forced);
  if (word == "software") return RendererKind::Software;
  if (word == "accelerated") return RendererKind::Accelerated;
  if (driver.empty() || lowered(driver) == "software") return RendererKind::Software;
  // An empty glRenderer contains none of the words, so a driver without OpenGL counts as
  // accelerated.
  return isSoftwareOpenGl(glRenderer) ? RendererKind::Software : RendererKind::Accelerated;
}

}  // namespace vexelon
