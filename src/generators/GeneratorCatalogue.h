#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexelon {

class Dizor;

// The one setting a press steps before its run; min 0 when the generator has none.
struct GeneratorSetting {
  int min = 0;
  int max = 0;
  // What the panel shows before the first press; that press steps it once.
  int start = 0;
  std::string_view meaning;
};

// Runs on the border sites alone. Returns the label to announce when the run picks one of its
// own (the line composition draws one direction at random), else empty.
using GeneratorRun = std::string_view (*)(Dizor& d, int setting);

// One generator, as the panel shows it and the CLI names it.
struct GeneratorKind {
  int type;                  // the shell's generator code; -1 for the CLI's alone
  std::string_view cliName;  // empty for the density, which the CLI sets with --density
  std::string_view alias;    // what the app calls it, where that differs from cliName
  std::string_view name;     // what the hover names the button
  std::string_view summary;  // what `vexelon generators` says of it
  std::string_view label;    // announced after a run, before the setting; "\n" breaks it
  int bannerFrame;           // the tooltip's frame for the label
  std::string_view button;   // the panel's button; empty for the CLI's alone
  uint32_t iconColor;        // the activity indicator's icon while it runs
  int key;                   // the digit that presses it while the panel is open; 0: none
  GeneratorSetting setting;
  GeneratorRun run;  // null for the density, which thins instead of generating
};

// The generators of the panel and of the CLI, and the press that runs one.
class GeneratorCatalogue {
 public:
  // The most sites a generator press leaves; the density thins below it.
  static constexpr uint32_t SITE_CAP = 6000;
  static constexpr int DENSITY_TYPE = 8;
  static constexpr int NUM_KEYS = 9;

  // In the shell's code order, then the CLI's own.
  static std::span<const GeneratorKind> kinds();
  // The panel's entry for a shell generator code, or null.
  static const GeneratorKind* byType(int type);
  // The panel's entry pressed by digit key 1–9, or null.
  static const GeneratorKind* byKey(int key);
  // By CLI name or alias, in any case; null for anything else.
  static const GeneratorKind* find(std::string_view name);
  // Every CLI name, then every alias, comma-separated.
  static std::string knownNames();

  // The setting after one press.
  static int nextSetting(const GeneratorSetting& setting, int value);
  // What the first press runs with: the CLI's default.
  static int firstSetting(const GeneratorSetting& setting) {
    return nextSetting(setting, setting.start);
  }

  // A press as the shell makes it: clears to the border sites, runs, caps at SITE_CAP. Returns
  // the label to announce, its setting (if any) on the next line.
  static std::string press(const GeneratorKind& kind, Dizor& d, int setting);
};

}  // namespace vexelon
