#include "olc/display_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace olc {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, for poll().
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready > 0) return (entry.revents & events) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Connects to `address`, sends `hello` and waits for the first byte of any reply.
bool Answers(int family, const sockaddr* address, socklen_t length, const std::vector<uint8_t>& hello,
             Clock::time_point deadline) {
  Socket socket(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return false;
  if (connect(socket.fd(), address, length) != 0) {
    if (errno != EINPROGRESS || !WaitFor(socket.fd(), POLLOUT, deadline)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
  }
  // MSG_NOSIGNAL: a server that hangs up must not end the process with SIGPIPE.
  if (send(socket.fd(), hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())) return false;
  if (!WaitFor(socket.fd(), POLLIN, deadline)) return false;
  uint8_t reply;
  return recv(socket.fd(), &reply, 1, 0) == 1;
}

// A local socket by path, or in the abstract namespace when `abstract`.
bool LocalAnswers(const std::string& path, bool abstract, const std::vector<uint8_t>& hello,
                  Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name is exactly its bytes, without a terminating zero.
  socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  return Answers(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, hello, deadline);
}

bool TcpAnswers(const std::string& host, int port, const std::vector<uint8_t>& hello,
                Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool answered = false;
  for (addrinfo* at = found; at && !answered; at = at->ai_next)
    answered = Answers(at->ai_family, at->ai_addr, at->ai_addrlen, hello, deadline);
  freeaddrinfo(found);
  return answered;
}

// The display number of "number[.screen]", when that is what `text` is.
std::optional<int> DisplayNumber(const std::string& text) {
  size_t digits = text.find_first_not_of("0123456789");
  if (digits == 0 || text.empty()) return std::nullopt;
  if (digits != std::string::npos && text[digits] != '.') return std::nullopt;
  std::string number = text.substr(0, digits);
  if (number.size() > 5) return std::nullopt;
  return std::stoi(number);
}

}  // namespace

bool XServerAnswers(const std::string& display, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::optional<int> number = DisplayNumber(display.substr(colon + 1));
  if (!number) return false;
  std::string host = display.substr(0, colon);
  std::string protocol;
  if (size_t slash = host.find('/'); slash != std::string::npos) {
    protocol = host.substr(0, slash);
    host = host.substr(slash + 1);
  }
  // The connection set-up of the X protocol without authorisation: byte order 'l', version
  // 11.0, empty authorisation name and data. Any server replies, if only to refuse it.
  const std::vector<uint8_t> hello = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const bool local = (protocol.empty() && (host.empty() || host == "unix")) ||
                     protocol == "unix" || protocol == "local";
  if (local) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(*number);
    return LocalAnswers(path, true, hello, deadline) || LocalAnswers(path, false, hello, deadline);
  }
  if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return false;
  // "host::number" is DECnet, which nothing speaks any more.
  if (host.empty() || host.back() == ':') return false;
  return TcpAnswers(host, 6000 + *number, hello, deadline);
}

bool WaylandServerAnswers(const std::string& display, const char* runtime_dir,
                          std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string path = display;
  if (display.empty()) return false;
  if (display[0] != '/') {
    if (!runtime_dir || runtime_dir[0] != '/') return false;
    path = std::string(runtime_dir) + "/" + display;
  }
  // wl_display.sync (object 1, request 0, 12 bytes) with the new callback object 2, in the
  // machine's byte order as the protocol wants; the server answers with the callback's done.
  const uint32_t words[3] = {1, 12u << 16, 2};
  std::vector<uint8_t> hello(sizeof words);
  std::memcpy(hello.data(), words, sizeof words);
  return LocalAnswers(path, false, hello, deadline);
}

}  // namespace olc
