#pragma once

#include <string>
#include <vector>

namespace vexelon::cli {

// One run of this program on one input.
struct BatchJob {
  std::string input;              // named in messages
  std::vector<std::string> args;  // the arguments after the program name
};

// Runs the jobs as child processes of this program (the engine keeps per-process state, so
// parallel work uses processes), at most `parallel` at once. On a terminal, standard error
// shows a progress bar. Each failed job's message is printed as one line. Returns the number
// of jobs that failed.
int runBatch(const std::vector<BatchJob>& jobs, int parallel);

}  // namespace vexelon::cli
