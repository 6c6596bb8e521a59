// One set of worker threads for the whole process, shared by the pass's workers, the PNG
// writer's row filtering and the compact writer's trials. A thread is started when a task
// finds none free and is kept to the end of the process, so the threads a run starts depend
// on how much work runs at once, not on how many sheets there are.
#ifndef TESSAROW_THREAD_POOL_H
#define TESSAROW_THREAD_POOL_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TaskGroup;

class ThreadPool {
 public:
  ThreadPool() = default;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Lets the threads finish what is queued and joins them.
  ~ThreadPool();

  // The process's pool.
  static ThreadPool& Shared();
  // Threads started so far.
  size_t ThreadCount();
  // The cores not taken by a task of this pool (of as many as the machine has): helpers
  // started beyond them would only take turns with the tasks already running.
  unsigned FreeCores();

 private:
  friend class TaskGroup;
  struct Task {
    std::function<void()> run;
    TaskGroup* group;
  };

  // Queues the task, starting a thread for it when none is free; where the system gives
  // no thread, the task waits for its group's Wait() to run it.
  void Submit(TaskGroup* group, std::function<void()> run);
  // Runs queued tasks of `group` here, then waits for its tasks running elsewhere.
  void Wait(TaskGroup* group);
  void Serve();
  // With `mutex_` held.
  void Finished(TaskGroup* group);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;  // threads not running a task
  bool stopping_ = false;
};

// Tasks run on a pool while the thread that made the group goes on with its own work. A
// task must not throw. Waiting never depends on a free thread: the waiting thread runs
// the group's tasks that no other thread has taken, so groups may be made inside tasks.
class TaskGroup {
 public:
  explicit TaskGroup(ThreadPool& pool = ThreadPool::Shared()) : pool_(pool) {}
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() { Wait(); }

  void Run(std::function<void()> task) { pool_.Submit(this, std::move(task)); }
  // Returns once every task run so far has returned.
  void Wait() { pool_.Wait(this); }

 private:
  friend class ThreadPool;
  ThreadPool& pool_;
  size_t pending_ = 0;  // queued or running; guarded by the pool's mutex
  std::condition_variable finished_;
};

// Calls job(i) once for every i in [0, count), on up to `workers` threads (the calling one
// among them), and returns when all calls have returned. Jobs are started in index order.
// When jobs throw, the others still run, and the exception of the lowest index is rethrown.
void ForEachIndex(size_t count, unsigned workers, const std::function<void(size_t)>& job,
                  ThreadPool& pool = ThreadPool::Shared());

#endif  // TESSAROW_THREAD_POOL_H
