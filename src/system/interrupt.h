// Ending a run early on SIGINT, SIGTERM or SIGHUP without leaving anything half done.
#ifndef TESSAROW_INTERRUPT_H
#define TESSAROW_INTERRUPT_H

#include <csignal>
#include <functional>
#include <string>
#include <thread>

// While it exists, SIGINT, SIGTERM and SIGHUP no longer end the process, except those that
// were ignored (as under nohup), which stay ignored. The first of them calls `on_signal`
// with its number on a thread of this watch (not in a signal handler, so it may lock and
// notify), then stops every wait for input (StopInputWaits), so that no read that waits
// for a pipe keeps the run going. A second one ends the process at once: `last_words(N)`
// is written to standard error as a line and the exit status is 128 + N. When the watch
// ends, waits for input work again and the signals do what they did before. SIGPIPE is
// ignored from then on, so that a reader that goes away never ends a run; failed writes to
// the streams are seen instead.
class InterruptWatch {
 public:
  InterruptWatch(std::function<void(int)> on_signal, std::function<std::string(int)> last_words);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  std::function<void(int)> onSignal_;
  std::function<std::string(int)> lastWords_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
  // What SIGINT, SIGTERM and SIGHUP did before, put back when the watch ends.
  struct sigaction previous_[3] = {};
  bool caught_[3] = {};
};

// "SIGINT" for SIGINT, and so on for the signals the watch catches.
const char* SignalName(int signal_number);

#endif  // TESSAROW_INTERRUPT_H
