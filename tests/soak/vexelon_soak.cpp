// The soak run: one long seeded session of user actions on the headless shell.
//
//   vexelon_soak [--actions N] [--seed S] [--screen WxH] [--warm-up N] [--margin MiB]
//                [--sample-every N] [--no-tour] [--no-memory-check] [--quiet]
//
// Exits 0 when every action left the store and the shell sound and memory stayed bounded, 1 on
// the first failure (printed with the seed, the action and the actions before it), 2 on a bad
// argument.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "support/SessionDriver.h"

namespace {

template <typename N>
bool parseNumber(std::string_view text, N& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

int usage(const std::string& problem) {
  std::cerr << "vexelon_soak: " << problem << "\n"
            << "usage: vexelon_soak [--actions N] [--seed S] [--screen WxH] [--warm-up N]\n"
            << "                    [--margin MiB] [--sample-every N] [--no-tour]\n"
            << "                    [--no-memory-check] [--quiet]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vexelon::testing::SessionOptions options;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&]() -> std::string_view {
      return i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
    };
    if (arg == "--actions") {
      if (!parseNumber(value(), options.actions) || options.actions < 1) {
        return usage("--actions needs a positive count");
      }
    } else if (arg == "--seed") {
      if (!parseNumber(value(), options.seed)) return usage("--seed needs a whole number");
    } else if (arg == "--screen") {
      const std::string_view s = value();
      const size_t x = s.find('x');
      if (x == std::string_view::npos || !parseNumber(s.substr(0, x), options.stageWidth) ||
          !parseNumber(s.substr(x + 1), options.stageHeight) || options.stageWidth < 1 ||
          options.stageHeight < 1) {
        return usage("--screen needs a size like 800x480");
      }
    } else if (arg == "--warm-up") {
      if (!parseNumber(value(), options.memoryWarmUp) || options.memoryWarmUp < 0) {
        return usage("--warm-up needs a count of actions");
      }
    } else if (arg == "--margin") {
      int mib = 0;
      if (!parseNumber(value(), mib) || mib < 1) return usage("--margin needs MiB");
      options.memoryMarginMiB = mib;
    } else if (arg == "--sample-every") {
      if (!parseNumber(value(), options.memorySampleEvery) || options.memorySampleEvery < 0) {
        return usage("--sample-every needs a count of actions (0: never)");
      }
    } else if (arg == "--no-tour") {
      options.tour = false;
    } else if (arg == "--no-memory-check") {
      options.checkMemory = false;
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      return usage("unknown argument " + std::string(arg));
    }
  }
  if (!quiet) {
    options.progress = [](const std::string& line) { std::cout << line << std::endl; };
  }
  std::cout << "vexelon_soak: seed " << options.seed << ", " << options.actions << " actions"
            << std::endl;
  const vexelon::testing::SessionReport report = vexelon::testing::runSession(options);
  std::cout << report.summary() << std::flush;
  return report.passed ? 0 : 1;
}
