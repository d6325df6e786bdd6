#include "platform/base/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>

#ifdef __linux__
#include <sched.h>
#endif

namespace vexelon {

namespace {

thread_local bool t_inside = false;

// Marks the thread as working on an item for as long as it lives.
class InsideMark {
 public:
  InsideMark() : _was(t_inside) { t_inside = true; }
  ~InsideMark() { t_inside = _was; }
  InsideMark(const InsideMark&) = delete;
  InsideMark& operator=(const InsideMark&) = delete;

 private:
  bool _was;
};

}  // namespace

struct ThreadPool::Job {
  const std::function<void(int, int)>* fn = nullptr;
  int items = 0;
  std::atomic<int> next{0};
  std::atomic<int> nextWorker{1};  // the caller is worker 0
  std::mutex mutex;
  std::condition_variable finishedAll;
  int finished = 0;

  // Takes items until none is left; fn is touched only for an item taken, and the caller waits
  // for every taken item, so a helper arriving late never sees a dead fn.
  void work(int worker) {
    int done = 0;
    for (int i = next++; i < items; i = next++) {
      (*fn)(worker, i);
      ++done;
    }
    if (done == 0) return;
    const std::lock_guard lock(mutex);
    finished += done;
    if (finished == items) finishedAll.notify_all();
  }
};

ThreadPool::ThreadPool(int threads) {
  const int n = std::clamp(threads, 1, MAX_THREADS);
  for (int i = 1; i < n; ++i) {
    // A thread that cannot be had (memory, the process's limits) leaves a smaller pool; the
    // caller's own thread always works.
    try {
      _threads.emplace_back([this] { serve(); });
    } catch (const std::exception&) {
      break;
    }
  }
}

ThreadPool::~ThreadPool() {
  {
    const std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  for (std::thread& t : _threads) t.join();
}

int ThreadPool::threadsFromSetting(const char* value) {
  if (value == nullptr) return 0;
  const char* end = value + std::strlen(value);
  int n = 0;
  const auto [ptr, ec] = std::from_chars(value, end, n);
  if (ec != std::errc{} || ptr != end || n < 1 || n > MAX_THREADS) return 0;
  return n;
}

int ThreadPool::usableCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    if (const int n = CPU_COUNT(&set); n > 0) return n;
  }
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

ThreadPool& ThreadPool::shared() {
  static ThreadPool pool([] {
    if (const int n = threadsFromSetting(std::getenv("VEXELON_THREADS")); n > 0) return n;
    return usableCores();
  }());
  return pool;
}

bool ThreadPool::inside() {
  return t_inside;
}

void ThreadPool::serve() {
  t_inside = true;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_tickets.empty(); });
      if (_stopping) return;
      job = std::move(_tickets.front());
      _tickets.pop_front();
    }
    job->work(job->nextWorker++);
  }
}

void ThreadPool::run(int items, int workers, const std::function<void(int worker, int item)>& fn) {
  if (items <= 0) return;
  workers = std::clamp(std::min(workers, items), 1, threads());
  if (workers == 1 || t_inside) {
    const InsideMark mark;
    for (int i = 0; i < items; ++i) fn(0, i);
    return;
  }
  auto job = std::make_shared<Job>();
  job->fn = &fn;
  job->items = items;
  {
    const std::lock_guard lock(_mutex);
    for (int w = 1; w < workers; ++w) _tickets.push_back(job);
  }
  _wake.notify_all();
  {
    const InsideMark mark;
    job->work(0);
  }
  {
    // Helpers that never came are not needed any more.
    const std::lock_guard lock(_mutex);
    std::erase(_tickets, job);
  }
  std::unique_lock lock(job->mutex);
  job->finishedAll.wait(lock, [&] { return job->finished == job->items; });
}

}  // namespace vexelon
