/*
 * Tasks of all groups share one queue and one mutex. Workers take from its front, while a thread
 * waiting for a group picks out that group's own tasks. A group's pending count rises in Submit
 * and falls in Finished, after the task has returned.
 */
#include "base/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

ThreadPool& ThreadPool::Shared() {
  static ThreadPool pool;
  return pool;
}

size_t ThreadPool::ThreadCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

unsigned ThreadPool::FreeCores() {
  const size_t cores = std::max(std::thread::hardware_concurrency(), 1u);
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t running = threads_.size() - idle_;
  return running >= cores ? 0 : unsigned(cores - running);
}

void ThreadPool::Submit(TaskGroup* group, std::function<void()> run) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back({std::move(run), group});
  ++group->pending_;
  // A notified thread counts as idle until it takes its task, so idle_ is held against the whole
  // queue: with one idle thread and two tasks queued, 1 >= 2 fails and another thread is started.
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
    return;
  }
  try {
    threads_.emplace_back(&ThreadPool::Serve, this);
    ++idle_;  // counted from now, or the next task would start another thread before it is up
  } catch (const std::system_error&) {
    // No thread to be had: the group's Wait() runs the task.
  }
}

void ThreadPool::Wait(TaskGroup* group) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (group->pending_ > 0) {
    // Tasks of other groups are passed over, so this wait is not prolonged by running unrelated
    // work.
    auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Task& task) { return task.group == group; });
    if (queued == queue_.end()) {
      group->finished_.wait(lock);
      continue;
    }
    std::function<void()> run = std::move(queued->run);
    queue_.erase(queued);
    // Tasks run unlocked, as they may submit or wait themselves.
    lock.unlock();
    run();
    lock.lock();
    Finished(group);
  }
}

void ThreadPool::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // An empty queue here means stopping_ is set; tasks still queued are run before the thread
    // ends.
    if (queue_.empty()) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    --idle_;
    lock.unlock();
    task.run();
    lock.lock();
    Finished(task.group);
    ++idle_;
  }
}

void ThreadPool::Finished(TaskGroup* group) {
  // Notified under the lock: the waiter may end the group as soon as it sees none pending.
  if (--group->pending_ == 0) group->finished_.notify_all();
}

void ForEachIndex(size_t count, unsigned workers, const std::function<void(size_t)>& job, ThreadPool& pool) {
  std::atomic<size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  size_t failedAt = count;
  auto work = [&] {
    // Threads draw indices from one counter, so a slow job does not hold back the rest.
    for (size_t i = next++; i < count; i = next++) {
      try {
        job(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (i < failedAt) failedAt = i, failure = std::current_exception();
      }
    }
  };
  {
    // The inner scope makes the group's destructor wait for the helpers, which use the locals
    // above by reference, before failure is read.
    TaskGroup helpers(pool);
    // Starts at 1 for the calling thread: 4 workers and 3 jobs give two helpers.
    for (size_t t = 1; t < std::min<size_t>(std::max(workers, 1u), count); ++t) helpers.Run(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
}
