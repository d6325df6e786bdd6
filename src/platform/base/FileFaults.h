#pragma once

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>

namespace vexelon {

// Failures on demand for the code that reads and writes files, so that tests can walk every
// failure path without a full or failing disk; only tests make rules. The file code asks
// check() before each system call it guards; while no FileFaults exists that costs one relaxed
// atomic load and changes nothing.
//
// Each FileFaults is one rule, in force while it lives: of the operations of its kind on paths
// that start with its prefix, the first `skip` go through, the next `count` fail with `error`
// (all of them when `count` is negative). Rules may overlap; the oldest one that fires decides.
// Operations on any thread are seen (the gallery saves on a worker).
class FileFaults {
 public:
  enum class Op {
    Create,  // making a new file
    Write,
    Sync,    // flushing a written file to the disk
    Rename,  // putting a file in place; the path is the destination
    Read,
  };

  struct Rule {
    Op op = Op::Write;
    std::string pathPrefix = {};
    int error = EIO;  // 0: fail nothing, only run `action`
    int count = 1;
    int skip = 0;
    // Run when the rule fires, before the operation fails (or goes on), on the thread doing it;
    // for something that happens at that very moment, such as the file being cut short.
    std::function<void(const std::string& path)> action = {};
  };

  explicit FileFaults(Rule rule);
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  // How often the rule has fired so far.
  int fired() const;

  // 0 to go ahead, or the errno value the operation on `path` must fail with.
  static int check(Op op, const std::string& path) {
    if (s_rules.load(std::memory_order_relaxed) == 0) return 0;
    return checkRules(op, path);
  }

 private:
  static int checkRules(Op op, const std::string& path);

  static std::atomic<int> s_rules;

  Rule _rule;
  int _seen = 0;
  int _fired = 0;
};

}  // namespace vexelon
