#include "report/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Runs of this many sheets or fewer are over too soon for a progress line to help.
constexpr size_t kFewSheets = 3;
constexpr std::chrono::milliseconds kRedrawInterval{100};

using Clock = std::chrono::steady_clock;

}  // namespace

bool NoticesWanted(bool quiet) { return !quiet && isatty(STDERR_FILENO); }

ProgressLine::ProgressLine(bool wanted, size_t total)
    : started_(Clock::now()), total_(total), shown_(wanted && total > kFewSheets) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_) Draw();
}

void ProgressLine::Draw() {
  Clock::time_point now = Clock::now();
  char line[128];
  std::snprintf(line, sizeof line, "tessarow: %zu/%zu sheets done, %.1f s", done_, total_,
                std::chrono::duration<double>(now - started_).count());
  std::string text = line;
  // Spaces cover what is left of a longer line drawn before.
  if (text.size() < drawnLength_) text.append(drawnLength_ - text.size(), ' ');
  std::cerr << '\r' << text << std::flush;
  drawnLength_ = text.size();
  lastDrawn_ = now;
}

void ProgressLine::Step() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  if (shown_ && Clock::now() - lastDrawn_ >= kRedrawInterval) Draw();
}

void ProgressLine::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (drawnLength_ == 0) return;
  std::cerr << '\r' << std::string(drawnLength_, ' ') << '\r' << std::flush;
  drawnLength_ = 0;
  // After a message the line comes back at the next step.
  lastDrawn_ = Clock::time_point();
}
