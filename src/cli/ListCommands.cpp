/*
 * Prints the catalogues of styles, modifiers and generators as help for choosing option values.
 * The numbers come from the catalogue order, so reordering an entry there changes what users have
 * to type.
 */
#include <iostream>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "generators/GeneratorCatalogue.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon::cli {

namespace {
// The two-line labels of the panel read as one line here.
std::string oneLine(std::string_view label) {
  std::string s(label);
  for (char& c : s) {
    if (c == '\n') c = ' ';
  }
  return s;
}
}  // namespace

int runListStyles() {
  std::cout << "Styles (--style N or --style NAME):\n";
  int n = 1;
  for (const BaseRenderStyle& s : RenderStyleCatalogue::baseStyles()) {
    // Numbers below 10 get an extra space, so " 9" and "10" line up.
    std::cout << "  " << (n < 10 ? " " : "") << n << "  " << oneLine(s.name) << '\n';
    ++n;
  }
  std::cout << "\nOutline modifiers (--outline N):\n   0  none\n";
  n = 1;
  for (const OutlineModifier& m : RenderStyleCatalogue::outlineModifiers()) {
    std::cout << "  " << (n < 10 ? " " : "") << n << "  " << oneLine(m.label) << '\n';
    ++n;
  }
  std::cout << "\nMix modifiers (--mix N):\n   0  none\n";
  n = 1;
  for (const MixModifier& m : RenderStyleCatalogue::mixModifiers()) {
    // No padding here: --mix goes up to 8, so its numbers have one digit.
    std::cout << "   " << n << "  " << oneLine(m.label) << '\n';
    ++n;
  }
  return 0;
}

int runListGenerators() {
  std::cout << "Generators (--generator NAME [--setting N]):\n";
  for (const GeneratorKind& g : GeneratorCatalogue::kinds()) {
    // Kinds without a command line name cannot be chosen with --generator and are left out.
    if (g.cliName.empty()) continue;
    std::string name(g.cliName);
    // Pads the name to a column of 10: "canny" gets five spaces. A name longer than that would be
    // cut.
    name.resize(10, ' ');
    std::cout << "  " << name << g.summary;
    // A minimum of 0 marks a generator that takes no setting.
    if (g.setting.min != 0) {
      std::cout << "; --setting " << g.setting.min << "-" << g.setting.max << ", "
                << g.setting.meaning << " (default " << GeneratorCatalogue::firstSetting(g.setting)
                << ")";
    }
    std::cout << '\n';
  }
  std::cout << "\nThe app's labels work too:";
  for (const GeneratorKind& g : GeneratorCatalogue::kinds()) {
    if (!g.alias.empty()) std::cout << " " << g.alias << " (" << g.cliName << ")";
  }
  std::cout << ".\nrender uses canny when given neither --generator nor --sites.\n";
  return 0;
}

}  // namespace vexelon::cli
