#include "system/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <system_error>

#include "files/input_wait.h"

namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

// Where the handler tells the watcher; a write is all a signal handler may safely do here.
volatile sig_atomic_t signalPipe = -1;

void OnSignal(int signal_number) {
  const int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal_number);
  if (signalPipe >= 0) [[maybe_unused]]
    ssize_t written = write(signalPipe, &byte, 1);
  errno = saved;
}

void WriteLine(std::string line) {
  line += '\n';
  for (size_t at = 0; at < line.size();) {
    ssize_t n = write(STDERR_FILENO, line.data() + at, line.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += size_t(n);
  }
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int)> on_signal, std::function<std::string(int)> last_words)
    : onSignal_(std::move(on_signal)), lastWords_(std::move(last_words)) {
  std::signal(SIGPIPE, SIG_IGN);
  if (pipe2(pipe_, O_CLOEXEC) != 0) return;
  try {
    watcher_ = std::thread([this] {
      bool told = false;
      for (unsigned char byte = 0;;) {
        ssize_t got = read(pipe_[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == 0) return;  // 0: the watch is ending
        if (told) {
          // Whatever the run is waiting for, it is not waited for any longer.
          WriteLine(lastWords_(byte));
          _exit(128 + byte);
        }
        onSignal_(byte);
        StopInputWaits();
        told = true;
      }
    });
  } catch (const std::system_error&) {
    // Without a thread to tell, the signals keep ending the process as they always did.
    return;
  }
  signalPipe = pipe_[1];
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t k = 0; k < std::size(kCaught); ++k) {
    // A signal ignored from the start was meant to be: nohup ignores SIGHUP, and a shell
    // the SIGINT of a job it runs in the background.
    if (sigaction(kCaught[k], nullptr, &previous_[k]) != 0 || previous_[k].sa_handler == SIG_IGN) continue;
    caught_[k] = sigaction(kCaught[k], &action, nullptr) == 0;
  }
}

InterruptWatch::~InterruptWatch() {
  if (watcher_.joinable()) {
    // Signals that come from here on are dropped until the handlers are put back.
    signalPipe = -1;
    unsigned char end = 0;
    while (write(pipe_[1], &end, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }
  for (size_t k = 0; k < std::size(kCaught); ++k)
    if (caught_[k]) sigaction(kCaught[k], &previous_[k], nullptr);
  ResumeInputWaits();
  for (int fd : pipe_)
    if (fd >= 0) close(fd);
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
  }
  return "a signal";
}
