// The thread pool: every task runs once, threads are kept and reused, waits inside tasks
// never hang, and without any thread to be had the waiting thread does all the work.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread_pool.h"

namespace {

TEST(ThreadPool, ForEachIndexRunsEveryIndexOnce) {
  ThreadPool pool;
  for (size_t count : {0, 1, 7, 1000})
    for (unsigned workers : {0u, 1u, 4u, 64u}) {
      std::vector<std::atomic<int>> runs(count);
      ForEachIndex(
          count, workers, [&](size_t i) { ++runs[i]; }, pool);
      for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(runs[i], 1) << count << " jobs, " << workers << " workers, job " << i;
    }
}

// The pass relies on it: a job may wait for the one before it, so every job taken must be
// running, none queued behind a waiting one.
TEST(ThreadPool, JobsMayWaitForEarlierOnes) {
  ThreadPool pool;
  constexpr size_t kJobs = 64;
  std::mutex mutex;
  std::condition_variable changed;
  size_t finished = 0;
  ForEachIndex(
      kJobs, 8,
      [&](size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return finished == i; });
        ++finished;
        changed.notify_all();
      },
      pool);
  EXPECT_EQ(finished, kJobs);
}

TEST(ThreadPool, ThreadsAreKeptForLaterWork) {
  ThreadPool pool;
  for (int round = 0; round < 100; ++round)
    ForEachIndex(
        16, 4, [](size_t) {}, pool);
  EXPECT_EQ(pool.ThreadCount(), 3u);
}

// Each running task takes a core from what is free; waiting threads take none.
TEST(ThreadPool, FreeCoresAreThoseNoTaskHolds) {
  ThreadPool pool;
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  EXPECT_EQ(pool.FreeCores(), cores);
  std::mutex mutex;
  std::condition_variable changed;
  unsigned started = 0;
  bool release = false;
  {
    TaskGroup group(pool);
    for (unsigned t = 0; t < cores + 1; ++t)
      group.Run([&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
      });
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return started == cores + 1; });
    }
    EXPECT_EQ(pool.FreeCores(), 0u);
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
    }
    changed.notify_all();
  }
  EXPECT_EQ(pool.FreeCores(), cores);
}

// A job's own fan-out lands on the same pool while every thread of it may be busy.
TEST(ThreadPool, NestedWaitsFinish) {
  ThreadPool pool;
  std::atomic<size_t> inner{0};
  for (int round = 0; round < 20; ++round) {
    ForEachIndex(
        16, 16,
        [&](size_t) {
          TaskGroup group(pool);
          for (int t = 0; t < 3; ++t)
            group.Run([&] {
              ForEachIndex(
                  10, 3, [&](size_t) { ++inner; }, pool);
            });
          ForEachIndex(
              10, 2, [&](size_t) { ++inner; }, pool);
        },
        pool);
  }
  EXPECT_EQ(inner, 20u * 16 * 40);
}

TEST(ThreadPool, AFailedJobLeavesTheOthersToRunAndIsRethrown) {
  ThreadPool pool;
  std::atomic<int> runs{0};
  try {
    ForEachIndex(
        50, 4,
        [&](size_t i) {
          ++runs;
          if (i == 7 || i == 30) throw std::runtime_error("job " + std::to_string(i));
        },
        pool);
    FAIL() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "job 7");
  }
  EXPECT_EQ(runs, 50);
}

// Run in a fresh process, whose limit no thread stack from an earlier test can slip under.
// AddressSanitizer needs far more address space than the limit leaves.
#if !defined(__SANITIZE_ADDRESS__)
void RunWithoutRoomForThreads() {
  // Room for small allocations, none for a thread's stack.
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 20);
  const struct rlimit tight = {limit, limit};
  if (setrlimit(RLIMIT_AS, &tight) != 0) _exit(2);
  ThreadPool pool;
  std::atomic<size_t> runs{0};
  ForEachIndex(
      8, 8,
      [&](size_t) {
        TaskGroup group(pool);
        group.Run([&] { ++runs; });
        ForEachIndex(
            5, 3, [&](size_t) { ++runs; }, pool);
      },
      pool);
  std::fprintf(stderr, "%zu runs, %zu threads\n", runs.load(), pool.ThreadCount());
  _exit(0);
}

TEST(ThreadPool, WithoutThreadsTheCallerDoesAllTheWork) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithoutRoomForThreads(), testing::ExitedWithCode(0), "^48 runs, 0 threads\n$");
}
#endif

}  // namespace
