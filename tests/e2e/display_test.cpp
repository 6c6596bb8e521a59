// Displays that are named but cannot give a window: the run goes headless, at once or after
// about a second, with nothing on standard error and the same sheets written.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;

// A socket that takes connections and never says a word, as a stopped server does: the
// kernel completes connections into the backlog without the server's help.
class SilentServer {
 public:
  // At `path`, or in the abstract namespace when `abstract`.
  SilentServer(const std::string& path, bool abstract) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 8) == 0;
  }
  ~SilentServer() { close(fd_); }
  bool listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

// Runs the tool on a sheet in `dir` with `environment` (shell assignments and unsets) and
// checks that it ran headless and silent, with the sheet reordered.
void ExpectQuietHeadlessRun(const TempDir& dir, const std::string& environment) {
  olc::Sprite sheet = testing_support::PatternSheet(8, 16);
  testing_support::WritePng(dir / "sheet.png", sheet);
  testing_support::RunResult run = RunTool(dir.path(), {testing_support::kOrder, "4x4", "sheet.png"}, "", environment);
  EXPECT_EQ(run.status, 0) << environment;
  EXPECT_EQ(run.out, "Done!\n") << environment;
  EXPECT_EQ(run.err, "") << environment;
  EXPECT_EQ(testing_support::ReadImage(dir / "sheet.png"), testing_support::Reordered(sheet)) << environment;
}

TEST(Display, XServerThatNeverAnswersIsGivenUp) {
  // A display number of its own, in the abstract namespace, where a local X client looks first.
  int number = 4000 + int(getpid() % 4000);
  std::unique_ptr<SilentServer> server;
  for (; number < 9000; ++number) {
    server = std::make_unique<SilentServer>("/tmp/.X11-unix/X" + std::to_string(number), true);
    if (server->listening()) break;
  }
  ASSERT_TRUE(server->listening());
  TempDir dir;
  ExpectQuietHeadlessRun(dir, "export DISPLAY=:" + std::to_string(number));
}

TEST(Display, WaylandWithoutAUsableServerIsNeverTried) {
  TempDir dir;
  const std::string socket = (dir / "silent-wayland").string();
  SilentServer server(socket, false);
  ASSERT_TRUE(server.listening());
  const std::string cases[] = {
      "export WAYLAND_DISPLAY=wayland-0; unset XDG_RUNTIME_DIR",
      "export WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=relative/dir",
      "export WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=" + dir.path().string(),  // no such socket
      "export WAYLAND_DISPLAY=" + socket + "; unset XDG_RUNTIME_DIR",             // never answers
      "export WAYLAND_DISPLAY=silent-wayland XDG_RUNTIME_DIR=" + dir.path().string(),
  };
  for (const std::string& environment : cases) ExpectQuietHeadlessRun(dir, environment);
}

TEST(Display, PreviewWithoutAWindowIsRefusedBeforeAnyFileIsTouched) {
  const std::vector<std::string> cases[] = {
      {"--preview", "NWSE", "4x4", "sheet.png"},
      {"--no-window", "--preview", "NWSE", "4x4", "sheet.png"},
  };
  for (const std::vector<std::string>& args : cases) {
    TempDir dir;
    testing_support::WritePng(dir / "sheet.png", testing_support::PatternSheet(8, 16));
    const std::string before = testing_support::ReadBytes(dir / "sheet.png");
    testing_support::RunResult run = RunTool(dir.path(), args);
    EXPECT_EQ(run.status, 255) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(run.err.find("tessarow: --preview needs a window"), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(testing_support::ReadBytes(dir / "sheet.png"), before) << args[0];
    EXPECT_EQ(testing_support::ListFolder(dir.path()), std::vector<std::string>{"sheet.png"});
  }
}

}  // namespace
