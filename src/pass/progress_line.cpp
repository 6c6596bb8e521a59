#include "pass/progress_line.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "cli/run_config.h"

namespace {

// Runs of this many sheets or fewer are over too soon for a progress line to help.
constexpr size_t kFewSheets = 3;
constexpr std::chrono::milliseconds kRedrawInterval{100};

using Clock = std::chrono::steady_clock;

std::mutex mutex;
std::optional<Clock::time_point> started;
const char* phase = "";
size_t done = 0, total = 0;
bool shown = false;
Clock::time_point lastDrawn;
size_t drawnLength = 0;

void Draw() {
  Clock::time_point now = Clock::now();
  char line[128];
  std::snprintf(line, sizeof line, "tessarow: %zu/%zu sheets %s, %.1f s", done, total, phase,
                std::chrono::duration<double>(now - *started).count());
  std::string text = line;
  // Spaces cover what is left of a longer line drawn before.
  if (text.size() < drawnLength) text.append(drawnLength - text.size(), ' ');
  std::cerr << '\r' << text << std::flush;
  drawnLength = text.size();
  lastDrawn = now;
}

}  // namespace

bool NoticesWanted() { return !quiet && isatty(STDERR_FILENO); }

void StartProgress(const char* what, size_t count) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!started) started = Clock::now();
  phase = what;
  done = 0;
  total = count;
  shown = total > kFewSheets && NoticesWanted();
  if (shown) Draw();
}

void StepProgress() {
  std::lock_guard<std::mutex> lock(mutex);
  ++done;
  if (shown && Clock::now() - lastDrawn >= kRedrawInterval) Draw();
}

void ClearProgress() {
  std::lock_guard<std::mutex> lock(mutex);
  if (drawnLength == 0) return;
  std::cerr << '\r' << std::string(drawnLength, ' ') << '\r' << std::flush;
  drawnLength = 0;
  // After a message the line comes back at the next step.
  lastDrawn = Clock::time_point();
}
