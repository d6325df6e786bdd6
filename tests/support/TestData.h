#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vexelon::testdata {

// Photos and sample files come from Debian packages that scripts/setup installs.
inline const std::string WALLPAPERS = "/usr/share/backgrounds";
inline const std::string PNGSUITE = "/usr/share/doc/libsixel-examples/examples/images/pngsuite";
inline const std::string PIXBUF = "/usr/libexec/installed-tests/gdk-pixbuf";
inline const std::string ORIENTATION =
    "/usr/share/gocode/src/github.com/disintegration/imaging/testdata";
inline const std::string GOEXIF = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif";
// WebP files with PNG twins of the same pixels.
inline const std::string GOIMAGE = "/usr/share/gocode/src/golang.org/x/image/testdata";
// A fuzzer's small sample files of many formats, images and others.
inline const std::string AFL_TESTCASES = "/usr/share/doc/afl++-doc/afl/testcases";

// Fails the current test with a message that says which package to install.
#define VEXELON_REQUIRE_FILE(path)                                                       \
  do {                                                                                   \
    if (!std::filesystem::exists(path)) {                                                \
      FAIL() << "test data missing: " << (path) << " (run scripts/setup to install it)"; \
    }                                                                                    \
  } while (0)

}  // namespace vexelon::testdata
