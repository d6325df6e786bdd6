/*
 * Keeps one constant table of generators and answers lookups over it by shell code, digit key or
 * typed name. A caller takes a row from a lookup, steps the setting with nextSetting or
 * firstSetting where the row has one, and hands both to press. That resets the sites, calls the
 * row's run function on the engine, caps the result and builds the label to announce. Lookups
 * return pointers into the static table, so they stay valid for the whole run and nobody frees
 * them.
 */
#include "generators/GeneratorCatalogue.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/Dizor.h"
#include "platform/base/Random.h"

namespace vexelon {

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr int PLAIN_BANNER = 1;
constexpr int TWO_LINE_BANNER = 2;
constexpr int DENSITY_BANNER = 7;
// The zero min is what press tests to leave the number off the label; nextSetting also keeps such
// a setting at 0.
constexpr GeneratorSetting NO_SETTING{};

// Each of these two is both the lowest count and the width of the random range above it.
constexpr int CIRCLES_MIN = 16;
constexpr int SLICES_MIN = 64;
constexpr int RANDOM_POINTS_MIN = 64;
constexpr int RANDOM_POINTS_SPREAD = 1024;
// divX and divY of the line compositions, with no turbulence.
constexpr int LINES_DIV_X = 24;
constexpr int LINES_DIV_Y = 72;
// The slice is handed over as a share of the top of its range.
constexpr double SLICE_SHARES = 16;

constexpr std::string_view VERTICAL_LINES = "VERTICAL LINE\nCOMPOSITION";
constexpr std::string_view HORIZONTAL_LINES = "HORIZONTAL LINE\nCOMPOSITION";

// The setting is unused but keeps the signature of GeneratorRun, so the table can point here
// directly. The label is returned because the random line row cannot know beforehand which
// direction it will announce.
std::string_view linesV(Dizor& d, int /*setting*/) {
  d.generatorCompositionLinesV(LINES_DIV_X, LINES_DIV_Y, 0, 0);
  return VERTICAL_LINES;
}

std::string_view linesH(Dizor& d, int /*setting*/) {
  d.generatorCompositionLinesH(LINES_DIV_X, LINES_DIV_Y, 0, 0);
  return HORIZONTAL_LINES;
}

// The count is part of the type: a new row needs it raised, and raising it without a row leaves a
// blank entry at the end.
constexpr std::array<GeneratorKind, 11> KINDS{{
    // type, CLI name, alias, hover name, summary, label, banner, button, icon colour, key,
    // setting, run
    {0, "canny", "edges", "SHAPE DETECTION", "SHAPE DETECTION", "SHAPE DETECTION", PLAIN_BANNER,
     "bm_canny_edges", 0xFFE93A, 1, NO_SETTING,
     [](Dizor& d, int) -> std::string_view {
       d.generatorCannyEdges();
       return {};
     }},
    {1,
     "squares",
     "",
     "SQUARES",
     "SQUARES",
     "SQUARES",
     TWO_LINE_BANNER,
     "bm_canny_squares",
     0xF7D6B6,
     2,
     {3, 6, 3, "squarification: cells of 2^N half-size pixels"},
     [](Dizor& d, int q) -> std::string_view {
       d.generatorCannyEdgesSquared(q);
       return {};
     }},
    {2,
     "isolines",
     "posterize",
     "POSTERIZE",
     "POSTERIZE",
     "POSTERIZE",
     TWO_LINE_BANNER,
     "bm_isolines",
     0xFF6665,
     4,
     {2, 6, 2, "posterize levels"},
     [](Dizor& d, int p) -> std::string_view {
       d.generatorIsolines(p);
       return {};
     }},
    {3, "fractal", "", "SPACE FRACTAL DIVISION", "SPACE FRACTAL DIVISION", "SPACE FRACTAL DIVISION",
     PLAIN_BANNER, "bm_fractaldiv", 0xF7D6B6, 3, NO_SETTING,
     [](Dizor& d, int) -> std::string_view {
       d.generatorFractalDiv();
       return {};
     }},
    {4,
     "slice",
     "slices",
     "LUMINOSITY SLICE",
     "LUMINOSITY SLICE",
     "LUMINOSITY SLICE",
     TWO_LINE_BANNER,
     "bm_thresholdscan",
     0x999999,
     5,
     {1, 16, 8, "sixteenths of the Otsu threshold"},
     [](Dizor& d, int n) -> std::string_view {
       // The divisor is a double, so 9 gives 0.5625 where whole-number division would give 0.
       d.generatorThresholdScan(n / SLICE_SHARES);
       return {};
     }},
    {5, "circles", "", "CIRCULAR RANDOM COMPOSITION", "CIRCULAR RANDOM COMPOSITION",
     "CIRCULAR RANDOM\nCOMPOSITION", TWO_LINE_BANNER, "bm_composition_circles", WHITE, 6,
     NO_SETTING,
     [](Dizor& d, int) -> std::string_view {
       // Drawn into locals because the order in which call arguments are evaluated is unspecified,
       // and a seeded sequence could then swap the two. Draws of 0.5 and 0.5 give 16 + 8 = 24 and
       // 64 + 32 = 96.
       const double r1 = Random::next();
       const double r2 = Random::next();
       d.generatorCompositionCircles(static_cast<int>(CIRCLES_MIN + CIRCLES_MIN * r1),
                                     static_cast<int>(SLICES_MIN + SLICES_MIN * r2));
       return {};
     }},
    {6, "random", "", "COMPLETELY RANDOM COMPOSITION", "COMPLETELY RANDOM COMPOSITION",
     "COMPLETELY RANDOM\nCOMPOSITION", TWO_LINE_BANNER, "bm_composition_random", WHITE, 7,
     NO_SETTING,
     [](Dizor& d, int) -> std::string_view {
       d.generatorCompositionRandom(
           static_cast<uint32_t>(RANDOM_POINTS_MIN + RANDOM_POINTS_SPREAD * Random::next()));
       return {};
     }},
    {7, "lines", "", "LINE COMPOSITION", "VERTICAL or HORIZONTAL LINE COMPOSITION, drawn at random",
     "LINE\nCOMPOSITION", TWO_LINE_BANNER, "bm_composition_lines", WHITE, 8, NO_SETTING,
     [](Dizor& d, int s) { return Random::next() > 0.5 ? linesV(d, s) : linesH(d, s); }},
    {GeneratorCatalogue::DENSITY_TYPE, "", "", "DENSITY", "", "", DENSITY_BANNER, "b_density",
     WHITE, 9, NO_SETTING, nullptr},
    {-1, "lines-v", "", "VERTICAL LINE COMPOSITION", "VERTICAL LINE COMPOSITION", VERTICAL_LINES,
     TWO_LINE_BANNER, "", WHITE, 0, NO_SETTING, linesV},
    {-1, "lines-h", "", "HORIZONTAL LINE COMPOSITION", "HORIZONTAL LINE COMPOSITION",
     HORIZONTAL_LINES, TWO_LINE_BANNER, "", WHITE, 0, NO_SETTING, linesH},
}};

bool sameName(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values, which a plain char can hold, hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::span<const GeneratorKind> GeneratorCatalogue::kinds() {
  return KINDS;
}

const GeneratorKind* GeneratorCatalogue::byType(int type) {
  for (const GeneratorKind& k : KINDS) {
    // The CLI's own rows all share type -1, so a negative code must match nothing rather than the
    // first of them.
    if (type >= 0 && k.type == type) return &k;
  }
  return nullptr;
}

const GeneratorKind* GeneratorCatalogue::byKey(int key) {
  for (const GeneratorKind& k : KINDS) {
    // Key 0 marks rows without a digit and must not find one.
    if (key > 0 && k.key == key) return &k;
  }
  return nullptr;
}

const GeneratorKind* GeneratorCatalogue::find(std::string_view name) {
  for (const GeneratorKind& k : KINDS) {
    if (k.cliName.empty()) continue;
    // The test for an empty alias keeps an empty name from matching the first row that has none.
    if (sameName(name, k.cliName) || (!k.alias.empty() && sameName(name, k.alias))) return &k;
  }
  return nullptr;
}

// Walks the table twice so that the aliases follow all the names; the list ends in "edges,
// posterize, slices".
std::string GeneratorCatalogue::knownNames() {
  std::string names;
  const auto add = [&names](std::string_view name) {
    if (!names.empty()) names.append(", ");
    names.append(name);
  };
  for (const GeneratorKind& k : KINDS) {
    if (!k.cliName.empty()) add(k.cliName);
  }
  for (const GeneratorKind& k : KINDS) {
    if (!k.alias.empty()) add(k.alias);
  }
  return names;
}

int GeneratorCatalogue::nextSetting(const GeneratorSetting& setting, int value) {
  // Wraps past the top: with the range 3 to 6, 5 gives 6 and 6 gives 3. A value below min is only
  // stepped, not raised to min.
  return value + 1 > setting.max ? setting.min : value + 1;
}

// Needs a row with a run function, so the density row must not be passed. The setting is used as
// given; stepping it is the caller's part.
std::string GeneratorCatalogue::press(const GeneratorKind& kind, Dizor& d, int setting) {
  // The order matters: run adds to the border sites alone, and the cap has to come after it to
  // count what it added.
  d.clearSites();
  d.addBounds();
  const std::string_view picked = kind.run(d, setting);
  d.capSites(SITE_CAP);
  std::string label(picked.empty() ? kind.label : picked);
  // Posterize at 3 gives "POSTERIZE", a line break and "3".
  if (kind.setting.min != 0) {
    label.push_back('\n');
    label.append(std::to_string(setting));
  }
  return label;
}

}  // namespace vexelon
