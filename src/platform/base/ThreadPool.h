#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexelon {

// A few threads made once and shared by picture work that splits into independent items
// (rows, strips, bands). The calling thread works too, so a pool of n threads keeps n − 1 of its
// own. Work started from inside an item runs on that item's thread alone: a picture is split
// once, never again inside a part, so threads never wait on one another's queues.
class ThreadPool {
 public:
  // The most threads a pool is made with, however many are asked for.
  static constexpr int MAX_THREADS = 256;

  // threads is clamped to [1, MAX_THREADS]; fewer when the system refuses more threads.
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The process's pool, made on first use: VEXELON_THREADS threads when that holds a whole
  // number from 1 to MAX_THREADS, else one for each core it may run on.
  static ThreadPool& shared();
  // The cores this process may run on: fewer than the machine has under `taskset` or a
  // container's CPU set, where more threads would only take turns.
  static int usableCores();
  // The thread count a VEXELON_THREADS value asks for; 0 when it asks for nothing usable.
  static int threadsFromSetting(const char* value);

  // How many threads run items at once, the caller's included.
  int threads() const { return static_cast<int>(_threads.size()) + 1; }

  // Calls fn(worker, item) for every item in [0, items) on at most `workers` threads (the
  // caller's among them) and returns once every call has returned. worker < workers names the
  // thread, so that each can keep its own scratch. fn must not throw.
  void run(int items, int workers, const std::function<void(int worker, int item)>& fn);

  // Whether this thread is running an item of some pool's.
  static bool inside();

 private:
  struct Job;
  void serve();

  std::mutex _mutex;
  std::condition_variable _wake;
  // One entry for each helper a running job still wants.
  std::deque<std::shared_ptr<Job>> _tickets;
  bool _stopping = false;
  std::vector<std::thread> _threads;  // last: they start once everything above exists
};

}  // namespace vexelon
