#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/RunProcess.h"

namespace vexelon::testing {

// Runs the built vexelon binary.
inline ProcessResult runVexelon(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), VEXELON_BINARY);
  return runProcess(args, input);
}

// A user error: status 2, nothing on standard output, one line naming the source once.
inline void expectUserError(const ProcessResult& r, const std::string& names) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  const size_t at = r.err.find(names);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(names, at + 1), std::string::npos) << "named twice: " << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace vexelon::testing
