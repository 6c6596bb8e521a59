#include "cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <streambuf>

#include "files/system_reason.h"

namespace {

// Standard output written with write(2), keeping the reason of the first failure: once a
// stream has failed, errno no longer says why by the time the run ends.
class CheckedOutput : public std::streambuf {
 public:
  CheckedOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override {
    const char* at = pbase();
    while (at < pptr()) {
      ssize_t written = write(STDOUT_FILENO, at, size_t(pptr() - at));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        if (error_ == 0) error_ = written < 0 ? errno : EIO;
        break;
      }
      at += written;
    }
    // What could not be written is dropped, as stdio drops it.
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0 ? 0 : -1;
  }

 private:
  char buffer_[4096];
  int error_ = 0;
};

// Never destroyed: the library flushes std::cout at exit, after static objects are gone.
CheckedOutput* checkedOutput = nullptr;

}  // namespace

bool OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, since those below it are open.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd) return false;
  }
  return true;
}

void CheckStandardOutput() {
  checkedOutput = new CheckedOutput;
  std::cout.rdbuf(checkedOutput);
}

int FinishStandardOutput(int status) {
  std::cout.flush();
  if (!checkedOutput || checkedOutput->error() == 0) return status;
  std::cerr << "tessarow: write error: " << SystemReason(checkedOutput->error()) << std::endl;
  return status == 0 ? 1 : status;
}
