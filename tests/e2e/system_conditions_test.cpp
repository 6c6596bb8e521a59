// Runs of the binary under conditions the system sets rather than the user: other users'
// links in shared folders, closed or full standard streams, links to files not yet made.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "olc/sprite.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PatternSheet;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WritePng;

constexpr uid_t kUser = 1001;      // runs the tool
constexpr uid_t kStranger = 1002;  // plants links

// RunTool as another user, through setpriv.
RunResult RunToolAs(uid_t uid, const fs::path& cwd, const std::vector<std::string>& args) {
  const char* wrapper = std::getenv("TESSAROW_TEST_WRAPPER");
  const std::string outer = wrapper ? wrapper : "";
  const std::string id = std::to_string(uid);
  setenv("TESSAROW_TEST_WRAPPER", ("setpriv --reuid=" + id + " --regid=" + id + " --clear-groups " + outer).c_str(), 1);
  RunResult run = RunTool(cwd, args);
  if (wrapper) setenv("TESSAROW_TEST_WRAPPER", outer.c_str(), 1);
  else unsetenv("TESSAROW_TEST_WRAPPER");
  return run;
}

void GiveTo(const fs::path& path, uid_t uid) { ASSERT_EQ(lchown(path.c_str(), uid, uid), 0) << path; }

// `tessarow -o shared ...` in a shared sticky folder where another user planted
// shared/hero.png -> ~/notes.txt must not replace the notes; inside an output folder not
// even the user's own link is followed.
TEST(SharedFolder, LinkPlantedByAnotherUserIsNotWrittenThrough) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to act as two other users";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const fs::path home = dir / "home", shared = home / "shared";
  fs::create_directory(home);
  GiveTo(home, kUser);
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const olc::Sprite sheet = PatternSheet(4, 16);
  for (const char* name : {"hero.png", "own.png"}) {
    WritePng(home / name, sheet);
    GiveTo(home / name, kUser);
  }
  for (const char* name : {"notes.txt", "mine.png"}) {
    WriteBytes(home / name, "my notes");
    GiveTo(home / name, kUser);
  }
  fs::create_symlink(home / "notes.txt", shared / "hero.png");
  GiveTo(shared / "hero.png", kStranger);
  fs::create_symlink(home / "mine.png", shared / "own.png");
  GiveTo(shared / "own.png", kUser);

  RunResult run = RunToolAs(kUser, home, {"-o", "shared", "NESW", "4x4", "hero.png", "own.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarow: cannot write 'shared/hero.png': it is a symbolic link, which is not followed inside "
            "the output folder\n"
            "tessarow: cannot write 'shared/own.png': it is a symbolic link, which is not followed inside "
            "the output folder\n");
  EXPECT_EQ(ReadBytes(home / "notes.txt"), "my notes");
  EXPECT_TRUE(fs::is_symlink(shared / "hero.png"));
  EXPECT_EQ(ReadBytes(home / "mine.png"), "my notes");
}

// The output folder and the folders on its way: a link another user planted in a shared
// sticky folder is not followed, to make folders or to write in them; the user's own is.
TEST(SharedFolder, OutputFolderIsNotReachedThroughAnotherUsersLink) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to act as two other users";
  struct Case {
    uid_t linkOwner;
    std::string outputDir;
  } cases[] = {
      {kStranger, "shared/out/new"},
      {kStranger, "shared/out"},
      {kUser, "shared/out/new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputDir + (c.linkOwner == kUser ? ", our own link" : ", a stranger's link"));
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const fs::path home = dir / "home", shared = home / "shared";
    fs::create_directories(home / "mine");
    GiveTo(home, kUser);
    GiveTo(home / "mine", kUser);
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    fs::create_symlink(home / "mine", shared / "out");
    GiveTo(shared / "out", c.linkOwner);
    const olc::Sprite sheet = PatternSheet(4, 16);
    WritePng(home / "hero.png", sheet);
    GiveTo(home / "hero.png", kUser);

    RunResult run = RunToolAs(kUser, home, {"-o", c.outputDir, "NESW", "4x4", "hero.png"});
    const fs::path written = home / "mine" / (c.outputDir == "shared/out" ? "" : "new") / "hero.png";
    if (c.linkOwner == kUser) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadImage(written).width, 4);
      continue;
    }
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "tessarow: cannot use output folder '" + c.outputDir +
                           "': 'shared/out' is a link owned by another user in a shared folder\n");
    EXPECT_TRUE(fs::is_empty(home / "mine"));
  }
}

// Readlink of /proc/PID/fd/FD: what the process has open there.
std::string OpenFile(pid_t pid, int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error).string();
}

// Started with 0, 1 and 2 closed, the tool opens them on /dev/null before anything else,
// so that no sheet or temporary file takes their numbers. The sheet comes from a pipe, to
// look at the tool's descriptors while it waits for the sheet's bytes.
TEST(StandardStreams, ClosedOnesAreOpenedOnDevNull) {
  TempDir dir;
  const fs::path pipe = dir / "in\\hero.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  pid_t child = fork();
  if (child == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    execl(TESSAROW_BINARY, TESSAROW_BINARY, "NESW", "4x4", "in\\hero.png", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The pipe opens for writing once the tool has opened it for reading.
  int writer = -1;
  for (int tries = 0; tries < 1000 && writer < 0; ++tries) {
    writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(writer, 0) << "the tool never opened its sheet";
  for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(OpenFile(child, fd), "/dev/null") << fd;

  const olc::Sprite sheet = PatternSheet(4, 16);
  WritePng(dir / "sheet.png", sheet);
  const std::string png = ReadBytes(dir / "sheet.png");
  fcntl(writer, F_SETFL, 0);
  ASSERT_EQ(write(writer, png.data(), png.size()), ssize_t(png.size()));
  close(writer);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadImage(dir / "hero.png"), sheet);
}

// Output that cannot be written is an error, as with the standard tools; a usage error
// keeps its own status.
TEST(StandardStreams, FailedWritesToStandardOutputAreReported) {
  TempDir dir;
  WritePng(dir / "hero.png", PatternSheet(4, 16));
  const std::string error = "tessarow: write error: no space left on device\n";
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--help"}, 1},
      {{"--version"}, 1},
      {{"NESW", "4x4", "hero.png"}, 1},  // "Done!"
      {{"NESW", "4x4"}, 255},            // "Not enough arguments!" and the usage
  };
  for (const Case& c : cases) {
    RunResult run = RunTool(dir.path(), c.args, "", "exec >/dev/full");
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), error.size())), error) << c.args[0];
  }
  EXPECT_EQ(ReadImage(dir / "hero.png"), PatternSheet(4, 16));  // the sheet itself was written
}

// With link.png -> new.png and no new.png yet, both sheets write new.png, so the later
// one's output is the one left, however long the earlier one takes.
TEST(SameOutput, DanglingLinkCountsAsTheFileItLeadsTo) {
  TempDir dir;
  const olc::Sprite big = PatternSheet(832, 1344), small = PatternSheet(4, 16);
  WritePng(dir / "y\\link.png", big);
  WritePng(dir / "x\\new.png", small);
  fs::create_symlink("new.png", dir / "link.png");
  RunResult run = RunTool(dir.path(), {"-j", "2", "NESW", "4x4", "y\\link.png", "x\\new.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(ReadImage(dir / "new.png"), small);
}

}  // namespace
