#include "files/input_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// Readable while waits are stopped. -1 if it could not be made: waits are then never
// stopped, as before there were stops.
int StopEvent() {
  static const int event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return event;
}

}  // namespace

bool WaitForInput(int fd) {
  pollfd waits[2] = {{fd, POLLIN, 0}, {StopEvent(), POLLIN, 0}};
  for (;;) {
    int ready = poll(waits, StopEvent() >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (waits[1].revents) {
      errno = EINTR;
      return false;
    }
    // POLLHUP, POLLERR and POLLNVAL are left for the read to report.
    if (waits[0].revents) return true;
  }
}

void StopInputWaits() {
  const uint64_t one = 1;
  if (StopEvent() >= 0) [[maybe_unused]]
    ssize_t written = write(StopEvent(), &one, sizeof one);
}

void ResumeInputWaits() {
  uint64_t count = 0;
  if (StopEvent() >= 0) [[maybe_unused]]
    ssize_t got = read(StopEvent(), &count, sizeof count);
}
