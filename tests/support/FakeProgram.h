#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/EnvOverride.h"
#include "support/Listing.h"
#include "support/ScratchDir.h"

namespace vexelon::testing {

// A stand-in for a program in dir/bin: writes its arguments one a line to dir/NAME.args
// (renamed into place, so the file appears whole), prints `out` and exits with `status`.
inline void writeFakeProgram(const std::filesystem::path& dir, const std::string& name,
                             const std::string& out, int status) {
  namespace fs = std::filesystem;
  const fs::path args = dir / (name + ".args");
  fs::create_directories(dir / "bin");
  std::ofstream(dir / (name + ".out"), std::ios::binary) << out;
  std::ofstream(dir / "bin" / name, std::ios::binary)
      << "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
      << args.string() << ".part\"\nmv \"" << args.string() << ".part\" \"" << args.string()
      << "\"\ncat \"" << (dir / (name + ".out")).string() << "\"\nexit " << status << "\n";
  fs::permissions(dir / "bin" / name, fs::perms::owner_all);
}

// The arguments the fake program was last run with.
inline std::vector<std::string> fakeProgramArguments(const std::filesystem::path& dir,
                                                     const std::string& name) {
  std::stringstream got;
  got << std::ifstream(dir / (name + ".args"), std::ios::binary).rdbuf();
  return lines(got.str());
}

// A desktop of the test's own: $PATH is the scratch folder's bin (empty until the test puts
// fake programs there), on a GNOME desktop, with a pictures folder.
class FakeDesktopTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    _path.emplace("PATH", (_dir / "bin").c_str());
    _desktop.emplace("XDG_CURRENT_DESKTOP", "GNOME");
    std::filesystem::create_directories(_dir / "bin");
    std::filesystem::create_directories(pictures());
  }
  void TearDown() override {
    _desktop.reset();
    _path.reset();
    ScratchDirTest::TearDown();
  }
  std::filesystem::path pictures() const { return _dir / "Pictures"; }

  std::optional<EnvOverride> _path;
  std::optional<EnvOverride> _desktop;
};

}  // namespace vexelon::testing
