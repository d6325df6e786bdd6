#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexelon::cli {

// One run of this program on one input.
struct BatchJob {
  std::string input;              // named in messages and on the progress bar
  std::string output;             // the file it writes
  std::vector<std::string> args;  // the arguments after the program name
};

struct BatchOutcome {
  std::vector<bool> written;  // for each job
  int failed = 0;
};

// Runs the jobs as child processes of this program (the engine keeps per-process state, so
// parallel work uses processes), at most `parallel` at once. On a terminal, standard error
// shows a progress bar naming the photo being worked on, and at the end a summary of what was
// written into `folder`. Each failed job's message is printed as one line.
//
// SIGINT, SIGTERM or SIGHUP end the workers, remove the batch's own files and the temporaries
// the workers left in `folder`, and then end this process by that signal.
BatchOutcome runBatch(const std::vector<BatchJob>& jobs, int parallel, const std::string& folder);

// How many workers run at once: the cores by default, never more than twice as many.
int batchParallelism(std::optional<int> requested, int cores);

// Called by a worker: it ends when the batch that started it does, even when that one is
// killed outright. False when that batch is already gone.
bool followBatchParent(long parent);

}  // namespace vexelon::cli
