/*
 * Turns presses on the panel's buttons into site generation or thinning, and keeps the values the
 * next press starts from. The shell resolves a click with buttonFor and hands the entry to select;
 * run then acts on whichever type was stored last. reset and restore replace the values, and
 * fieldTexts reads them back as text.
 */
#include "shell/GeneratorPanel.h"

#include <cmath>

#include "engine/Dizor.h"
#include "platform/display/MovieClip.h"

namespace vexelon {

namespace {

constexpr double DENSITY_STEP = 0.1;
constexpr double DENSITY_MIN = 0.1;

// The density as a whole percentage, halves rounded up.
std::string densityPercent(double density) {
  // Adding 0.5 also absorbs binary error: 0.29 * 100 gives 28.999999999999996, which a bare cast
  // would show as 28.
  return std::to_string(static_cast<int>(std::floor(density * 100 + 0.5)));
}

}  // namespace

const GeneratorKind* GeneratorPanel::buttonFor(const MovieClip& panel,
                                               const DisplayObject* target) {
  for (const GeneratorKind& k : GeneratorCatalogue::kinds()) {
    if (k.button.empty()) continue;
    const MovieClip* button = panel.getChild<MovieClip>(k.button);
    // Compared by identity, so a child inside the button does not match.
    if (button != nullptr && target == button) return &k;
  }
  return nullptr;
}

GeneratorPanel::Announcement GeneratorPanel::run(Dizor& d) {
  // Dereferenced unchecked: _type must be a code the catalogue knows.
  const GeneratorKind& kind = *GeneratorCatalogue::byType(_type);
  if (kind.run == nullptr) {
    // Repeated subtraction in double precision: the ninth step leaves 0.10000000000000014,
    // which is not below 0.1, so the tenth returns to the whole set.
    _density -= DENSITY_STEP;
    if (_density < DENSITY_MIN) _density = 1;
    d.capSitesSaveOriginal(_density);
    return {densityPercent(_density) + "%", kind.bannerFrame};
  }
  // A new set of sites starts at full density.
  _density = 1;
  int setting = 0;
  // A minimum of 0 means no setting, and press then gets 0. An entry with one needs a code below
  // DENSITY_TYPE, the size of _settings.
  if (kind.setting.min != 0) {
    setting = GeneratorCatalogue::nextSetting(kind.setting, _settings[kind.type]);
    _settings[kind.type] = setting;
  }
  return {GeneratorCatalogue::press(kind, d, setting), kind.bannerFrame};
}

std::vector<std::pair<std::string_view, std::string>> GeneratorPanel::fieldTexts() const {
  std::vector<std::pair<std::string_view, std::string>> texts;
  for (const GeneratorKind& k : GeneratorCatalogue::kinds()) {
    if (k.button.empty()) continue;
    if (k.run == nullptr) {
      texts.emplace_back(k.button, densityPercent(_density));
    } else if (k.setting.min != 0) {
      texts.emplace_back(k.button, std::to_string(_settings[k.type]));
    }
  }
  return texts;
}

void GeneratorPanel::reset() {
  _density = 1;
  for (const GeneratorKind& k : GeneratorCatalogue::kinds()) {
    if (k.type >= 0 && k.setting.min != 0) _settings[k.type] = k.setting.start;
  }
}

void GeneratorPanel::restore(int type, std::span<const int> settings, double density) {
  if (type >= 0 && type <= GeneratorCatalogue::DENSITY_TYPE) _type = type;
  for (const GeneratorKind& k : GeneratorCatalogue::kinds()) {
    // A short list is accepted: with three values, codes 3 and up keep what they had.
    if (k.type < 0 || k.setting.min == 0 || static_cast<size_t>(k.type) >= settings.size())
      continue;
    const int v = settings[static_cast<size_t>(k.type)];
    if (v >= k.setting.min && v <= k.setting.max) _settings[k.type] = v;
  }
  // NaN fails both comparisons, so it too leaves the density unchanged.
  if (density > 0 && density <= 1) _density = density;
}

int GeneratorPanel::setting(int type) const {
  const GeneratorKind* k = GeneratorCatalogue::byType(type);
  return k != nullptr && k->setting.min != 0 ? _settings[type] : 0;
}

}  // namespace vexelon
