#include "olc/display_probe.h"

#include <X11/Xauth.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Connects to `address`, sends `hello` and waits for the first byte of any reply. The
// connection, or -1.
int Answers(int family, const sockaddr* address, socklen_t length, const std::vector<uint8_t>& hello,
            Clock::time_point deadline) {
  Socket socket(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return -1;
  if (connect(socket.fd(), address, length) != 0) {
    if (errno != EINPROGRESS || !WaitFor(socket.fd(), POLLOUT, deadline)) return -1;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return -1;
  }
  // MSG_NOSIGNAL: a server that hangs up must not end the process with SIGPIPE.
  if (send(socket.fd(), hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())) return -1;
  if (!WaitFor(socket.fd(), POLLIN, deadline)) return -1;
  uint8_t reply;
  if (recv(socket.fd(), &reply, 1, 0) != 1) return -1;
  return socket.Release();
}

// A local socket by path, or in the abstract namespace when `abstract`.
int LocalAnswers(const std::string& path, bool abstract, const std::vector<uint8_t>& hello,
                 Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name is exactly its bytes, without a terminating zero.
  socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  return Answers(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, hello, deadline);
}

int TcpAnswers(const std::string& host, int port, const std::vector<uint8_t>& hello, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int connection = -1;
  for (addrinfo* at = found; at && connection < 0; at = at->ai_next)
    connection = Answers(at->ai_family, at->ai_addr, at->ai_addrlen, hello, deadline);
  freeaddrinfo(found);
  return connection;
}

// An Xauthority file holds a few dozen bytes for each display.
constexpr off_t kMaxAuthorityBytes = 1 << 20;

// Whether the Xauthority file can be read at once, by the probe and by the window library,
// which reads it without any bound: a named pipe nobody writes to would hold the start for
// ever, and /dev/zero or /dev/urandom never end. A missing file is read as no entries, and
// so is /dev/null.
bool AuthorityFileReadsAtOnce() {
  const char* name = XauFileName();
  struct stat file;
  if (!name || stat(name, &file) != 0) return true;
  if (S_ISREG(file.st_mode)) return file.st_size <= kMaxAuthorityBytes;
  struct stat null;
  return S_ISCHR(file.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         file.st_rdev == null.st_rdev;
}

// The connection set-up of the X protocol: byte order 'l', version 11.0, and the user's
// MIT-MAGIC-COOKIE-1 for display `number` of this machine, if the Xauthority file has one.
// Without one it is still answered, if only with a refusal.
std::vector<uint8_t> XSetupRequest(const std::string& number) {
  std::vector<uint8_t> request = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return request;
  char type[] = "MIT-MAGIC-COOKIE-1";
  char* types[] = {type};
  int type_lengths[] = {int(sizeof type - 1)};
  Xauth* auth = XauGetBestAuthByAddr(FamilyLocal, (unsigned short)std::strlen(host), host,
                                     (unsigned short)number.size(), number.c_str(), 1, types, type_lengths);
  if (!auth) return request;
  auto append = [&](const char* bytes, unsigned short size) {
    request.insert(request.end(), bytes, bytes + size);
    request.resize((request.size() + 3) / 4 * 4, 0);
  };
  request[6] = uint8_t(auth->name_length);
  request[7] = uint8_t(auth->name_length >> 8);
  request[8] = uint8_t(auth->data_length);
  request[9] = uint8_t(auth->data_length >> 8);
  append(auth->name, auth->name_length);
  append(auth->data, auth->data_length);
  XauDisposeAuth(auth);
  return request;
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

int ConnectToXServer(const std::string& display, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  if (!AuthorityFileReadsAtOnce()) return -1;
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) return -1;
  std::optional<int> number = DisplayNumber(display.substr(colon + 1));
  if (!number) return -1;
  std::string host = display.substr(0, colon);
  std::string protocol;
  if (size_t slash = host.find('/'); slash != std::string::npos) {
    protocol = host.substr(0, slash);
    host = host.substr(slash + 1);
  }
  const bool local =
      (protocol.empty() && (host.empty() || host == "unix")) || protocol == "unix" || protocol == "local";
  if (local) {
    const std::vector<uint8_t> hello = XSetupRequest(std::to_string(*number));
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(*number);
    int connection = LocalAnswers(path, true, hello, deadline);
    return connection >= 0 ? connection : LocalAnswers(path, false, hello, deadline);
  }
  if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return -1;
  // "host::number" is DECnet, which nothing speaks any more.
  if (host.empty() || host.back() == ':') return -1;
  return TcpAnswers(host, 6000 + *number, {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0}, deadline);
}

bool WaylandServerAnswers(const std::string& display, const char* runtime_dir, std::chrono::milliseconds timeout) {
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
  int connection = LocalAnswers(path, false, hello, deadline);
  if (connection < 0) return false;
  close(connection);
  return true;
}

}  // namespace olc
