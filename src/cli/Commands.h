#pragma once

#include <optional>
#include <string>

#include "cli/ScreenSize.h"

namespace vexelon::cli {

// Exit status for every error a user can cause.
constexpr int EXIT_USAGE = 2;

struct InspectOptions {
  std::string photo;
  ScreenSize screen;
};
int runInspect(const InspectOptions& options);

struct TriangulateOptions {
  std::string sitesFile;  // empty: standard input
  std::optional<std::string> photo;
  ScreenSize screen;
};
int runTriangulate(const TriangulateOptions& options);

// Writes "vexelon: <what>: <problem>" to standard error and returns EXIT_USAGE.
int fail(const std::string& what, const std::string& problem);
// The same for a message that already names its file.
int fail(const std::string& message);

}  // namespace vexelon::cli
