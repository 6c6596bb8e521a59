/*
 * Runs a job for each index by letting threads draw the next one from a shared atomic counter
 * until it reaches the count.
 */
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void ForEachIndex(size_t count, unsigned workers, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) job(i);
  };
  size_t helpers = std::min<size_t>(std::max(workers, 1u), count);
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread works too: 4 workers and 10 indices start 3 threads.
  for (size_t t = 1; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}
