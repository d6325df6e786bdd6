#pragma once

#include <string>
#include <vector>

namespace vexelon::testing {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs a program with an argument vector (no shell), feeding `input` on standard input.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = "");

}  // namespace vexelon::testing
