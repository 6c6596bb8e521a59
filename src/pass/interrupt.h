// Ending a run early on SIGINT, SIGTERM or SIGHUP without leaving anything half done.
#ifndef TESSAROW_INTERRUPT_H
#define TESSAROW_INTERRUPT_H

#include <csignal>
#include <functional>
#include <thread>

// While it exists, SIGINT, SIGTERM and SIGHUP no longer end the process: the first of them
// calls `on_signal` with its number on a thread of this watch (not in a signal handler, so
// it may lock and notify). Later ones are dropped until the watch ends and the signals do
// what they did before. SIGPIPE is ignored from then on, so that
// a reader that goes away never ends a run; failed writes to the streams are seen instead.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void(int)> on_signal);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  std::function<void(int)> onSignal_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
  // What SIGINT, SIGTERM and SIGHUP did before, put back when the watch ends.
  struct sigaction previous_[3] = {};
  bool installed_ = false;
};

// "SIGINT" for SIGINT, and so on for the signals the watch catches.
const char* SignalName(int signal_number);

#endif  // TESSAROW_INTERRUPT_H
