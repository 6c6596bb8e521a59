// The signal watch of a run, in a child process of its own: the first signal is handed to
// the run, a second one ends the process at once.
#include "system/interrupt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

TEST(InterruptWatch, ASecondSignalEndsTheProcessWithItsLine) {
  const std::pair<int, int> cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGHUP, SIGINT}, {SIGINT, SIGTERM}};
  for (auto [first, second] : cases) {
    SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
    int told[2], err[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t child = fork();
    if (child == 0) {
      dup2(err[1], STDERR_FILENO);
      // A run that does not stop when told: only the second signal can end it.
      InterruptWatch watch(
          [&](int signal_number) {
            unsigned char byte = static_cast<unsigned char>(signal_number);
            if (write(told[1], &byte, 1) != 1) _exit(126);
          },
          [](int signal_number) { return std::string("stopped by ") + SignalName(signal_number); });
      if (write(told[1], "", 1) != 1) _exit(126);  // watching
      for (;;) pause();
    }
    close(told[1]);
    close(err[1]);
    unsigned char byte = 1;
    ASSERT_EQ(read(told[0], &byte, 1), 1);
    ASSERT_EQ(byte, 0);
    kill(child, first);
    ASSERT_EQ(read(told[0], &byte, 1), 1);  // the first one reached the run
    EXPECT_EQ(byte, first);
    kill(child, second);
    int raw = 0;
    waitpid(child, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + second);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    EXPECT_EQ(text, std::string("stopped by ") + SignalName(second) + "\n");
    EXPECT_EQ(read(told[0], &byte, 1), 0);  // the run was told only once
    close(told[0]);
    close(err[0]);
  }
}

}  // namespace
