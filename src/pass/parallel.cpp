#include "pass/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

void ForEachIndex(size_t count, unsigned workers, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) job(i);
  };
  size_t helpers = std::min<size_t>(std::max(workers, 1u), count);
  std::vector<std::thread> threads;
  for (size_t t = 1; t < helpers; ++t) {
    // Where the system has no more threads to give, the ones started do all the work.
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& t : threads) t.join();
}
