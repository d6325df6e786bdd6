/*
 * Runs a program to its end with its standard streams redirected to temporary files, so that the
 * parent can block in waitpid without having to drain a pipe the child might fill.
 */
#include "support/RunProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vexelon::testing {

namespace {
// mkstemp fills in the XXXXXX in place and creates the file, which keeps concurrent runs apart;
// only the name is kept.
std::string tempPath(const char* tag) {
  std::string path = ::testing::TempDir() + "vexelon-" + tag + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input) {
  const std::string inPath = tempPath("in");
  const std::string outPath = tempPath("out");
  const std::string errPath = tempPath("err");
  // The unnamed stream closes when this statement ends, so the input is flushed before the child
  // opens it.
  std::ofstream(inPath, std::ios::binary) << input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  ProcessResult result;
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path. A failed spawn leaves status at
  // -1.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with code 3 gives 3; death by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

}  // namespace vexelon::testing
