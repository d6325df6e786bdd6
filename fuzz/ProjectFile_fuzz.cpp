// libFuzzer target: any bytes opened as a project must give a project or one error without
// crashing, hanging or unpacking beyond the archive limits. What is accepted has its sites in
// its picture without repeats, and comes back equal through the writer.
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <utility>

#include "project/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vexelon::Result<vexelon::ProjectFile> project =
      vexelon::readProjectFile(std::span<const uint8_t>(data, size));
  if (!project.ok()) {
    if (project.error().message.empty()) __builtin_trap();
    return 0;
  }
  for (const auto* list : {&project->sites, &project->densitySaved}) {
    std::set<std::pair<int, int>> seen;
    for (const auto& [x, y] : *list) {
      if (x < 0 || y < 0 || x >= project->pictureWidth || y >= project->pictureHeight) {
        __builtin_trap();
      }
      if (!seen.emplace(x, y).second) __builtin_trap();
    }
  }
  const auto bytes = vexelon::writeProjectFile(project.value());
  if (!bytes.ok()) __builtin_trap();
  const vexelon::Result<vexelon::ProjectFile> again = vexelon::readProjectFile(bytes.value());
  if (!again.ok() || !(again.value() == project.value())) __builtin_trap();
  return 0;
}
