#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generators/GeneratorCatalogue.h"

namespace vexelon {

class DisplayObject;
class Dizor;
class MovieClip;

// The generator panel's state: the generator pressed last, the setting each press steps and the
// density. The shell owns the buttons, the indicator and the tooltip around it.
class GeneratorPanel {
 public:
  // What the shell announces after a run.
  struct Announcement {
    std::string label;
    int bannerFrame = 1;
  };

  // The entry whose button on panel is target; null for anything else.
  static const GeneratorKind* buttonFor(const MovieClip& panel, const DisplayObject* target);

  void select(const GeneratorKind& kind) { _type = kind.type; }
  int type() const { return _type; }

  // The selected generator's press on d, its setting stepped first so that the fields show the
  // value last used; or one density step, which thins the saved set instead and is never capped.
  Announcement run(Dizor& d);

  // Each button with a field and the text it shows.
  std::vector<std::pair<std::string_view, std::string>> fieldTexts() const;
  // The settings of a new photo.
  void reset();
  // The settings a project was saved with; out-of-range values keep the new photo's.
  void restore(int type, std::span<const int> settings, double density);

  // The current setting of the generator with that code; 0 when it has none.
  int setting(int type) const;
  double density() const { return _density; }

 private:
  int _type = 0;
  // By generator code; zero until the first photo resets them.
  std::array<int, GeneratorCatalogue::DENSITY_TYPE> _settings{};
  double _density = 1;
};

}  // namespace vexelon
