#include "cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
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

// Standard error passed on to the stream it replaces, which keeps its own locking,
// remembering why the first write that failed did.
class CheckedError : public std::streambuf {
 public:
  explicit CheckedError(std::streambuf* to) : to_(to) {}
  int error() const { return error_.load(); }
  void Forget() { error_.store(0); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    errno = 0;
    const int_type put = to_->sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(put, traits_type::eof())) Note();
    return put;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    errno = 0;
    const std::streamsize put = to_->sputn(text, count);
    if (put < count) Note();
    return put;
  }

  int sync() override { return to_->pubsync(); }

 private:
  void Note() {
    int none = 0;
    error_.compare_exchange_strong(none, errno != 0 ? errno : EIO);
  }

  std::streambuf* to_;
  std::atomic<int> error_{0};
};

// Never destroyed: the library flushes std::cout at exit, after static objects are gone.
CheckedOutput* checkedOutput = nullptr;
CheckedError* checkedError = nullptr;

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

void CheckStandardError() {
  checkedError = new CheckedError(std::cerr.rdbuf());
  std::cerr.rdbuf(checkedError);
}

int FinishStandardError(int status) {
  if (!checkedError || checkedError->error() == 0) return status;
  const int error = checkedError->error();
  checkedError->Forget();
  std::cerr.clear();
  std::cerr << "tessarow: write error on standard error: " << SystemReason(error) << std::endl;
  return status == 0 ? 1 : status;
}
