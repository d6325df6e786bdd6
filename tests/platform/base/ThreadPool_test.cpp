/*
 * Checks how the pool chooses its size and how it hands out work. The size comes from a setting
 * or, without a usable one, from the cores the thread may run on. A run then calls the job with a
 * worker index and an item index, and the tests record both to see that no item is lost or
 * repeated, also when runs are nested or started from several threads.
 */
#include "platform/base/ThreadPool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vexelon {
namespace {

// Accepted values are 1 to 256. Zero is the answer for everything else, including signs, spaces,
// trailing characters, null and numbers too long for an int.
TEST(ThreadPool, TheSettingAsksForAWholeNumberOfThreadsOrNothing) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"1", 1},  {"4", 4},  {"256", 256}, {"0", 0}, {"257", 0},   {"-2", 0},          {"", 0},
      {"4x", 0}, {" 4", 0}, {"4.0", 0},   {"x", 0}, {nullptr, 0}, {"99999999999", 0},
  };
  for (const auto& [value, threads] : cases) {
    EXPECT_EQ(ThreadPool::threadsFromSetting(value), threads) << (value ? value : "(unset)");
  }
  // The shared pool has to agree with the environment this process was started with, so the
  // expected size is worked out from the same variable.
  const int asked = ThreadPool::threadsFromSetting(std::getenv("VEXELON_THREADS"));
  EXPECT_EQ(ThreadPool::shared().threads(), asked > 0 ? asked : ThreadPool::usableCores());
}

// Pinned to fewer cores (taskset, a container's CPU set), the pool is made for those only.
TEST(ThreadPool, CountsTheCoresItMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(ThreadPool::usableCores(), CPU_COUNT(&all));
  std::vector<int> allowed;
  // Takes up to two permitted cores, so the loop below also works on a machine that grants only
  // one.
  for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) allowed.push_back(cpu);
  }
  for (size_t count = 1; count <= allowed.size(); ++count) {
    cpu_set_t few;
    CPU_ZERO(&few);
    for (size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &few);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(few), &few), 0);
    EXPECT_EQ(ThreadPool::usableCores(), static_cast<int>(count));
  }
  // The mask belongs to this thread and is inherited by threads it starts, so leaving it narrow
  // would affect later tests.
  ASSERT_EQ(::sched_setaffinity(0, sizeof(all), &all), 0);
}

// Every item once, on at most the threads asked for, each named by a worker index of its own;
// work started inside an item stays on its thread.
TEST(ThreadPool, RunsEveryItemOnceOnTheThreadsAskedFor) {
  ThreadPool pool(5);
  EXPECT_EQ(pool.threads(), 5);
  EXPECT_EQ(ThreadPool(0).threads(), 1);
  // Nine workers on a pool of five covers the capped case: at most min(9, 5) = 5 take part, and
  // slots 5 to 8 of byWorker stay empty.
  for (const int workers : {1, 2, 5, 9}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    constexpr int ITEMS = 400;
    std::vector<std::atomic<int>> seen(ITEMS);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::vector<std::set<std::thread::id>> byWorker(static_cast<size_t>(workers));
    std::atomic<bool> nestedStayed{true};
    EXPECT_FALSE(ThreadPool::inside());
    pool.run(ITEMS, workers, [&](int worker, int item) {
      ++seen[static_cast<size_t>(item)];
      EXPECT_TRUE(ThreadPool::inside());
      const std::thread::id me = std::this_thread::get_id();
      // The nested run asks for three workers but must use only worker 0 on the current thread.
      // The flag is atomic because several outer workers may write it.
      pool.run(3, 3, [&](int innerWorker, int) {
        if (innerWorker != 0 || std::this_thread::get_id() != me) nestedStayed = false;
      });
      const std::lock_guard lock(mutex);
      // Checked before the index is used below; a failure leaves this lambda only, not the test.
      ASSERT_LT(worker, std::min(workers, pool.threads()));
      threads.insert(me);
      byWorker[static_cast<size_t>(worker)].insert(me);
    });
    EXPECT_FALSE(ThreadPool::inside());
    for (int i = 0; i < ITEMS; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << i;
    EXPECT_LE(static_cast<int>(threads.size()), std::min(workers, pool.threads()));
    for (const auto& ids : byWorker) EXPECT_LE(ids.size(), 1U);
    EXPECT_TRUE(nestedStayed);
  }
}

// Runs from several threads at once share the pool and each ends with all its items done.
TEST(ThreadPool, RunsFromSeveralThreadsAtOnceEachFinish) {
  ThreadPool pool(4);
  std::vector<std::thread> callers;
  std::vector<int> sums(6, 0);
  for (size_t c = 0; c < sums.size(); ++c) {
    callers.emplace_back([&pool, &sums, c] {
      std::vector<std::atomic<int>> cells(1000);
      pool.run(1000, 4, [&cells](int, int item) { cells[static_cast<size_t>(item)] = item; });
      // Reads the cells straight after the run, which relies on it returning only when its items
      // are done. Each caller writes its own element of sums, so no lock is needed.
      for (const auto& v : cells) sums[c] += v;
    });
  }
  for (std::thread& t : callers) t.join();
  // The items 0 to 999 add up to 499500; a skipped item other than 0 would leave a zero and lower
  // the sum.
  for (const int s : sums) EXPECT_EQ(s, 999 * 1000 / 2);
}

}  // namespace
}  // namespace vexelon
