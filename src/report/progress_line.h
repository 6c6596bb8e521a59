// Telling the person at the terminal how far a long run has got, on one line of standard
// error that is redrawn in place and erased at the end.
#ifndef TESSAROW_PROGRESS_LINE_H
#define TESSAROW_PROGRESS_LINE_H

#include <chrono>
#include <cstddef>
#include <mutex>

// Whether warnings and the progress line are printed: only when standard error is a
// terminal, so that scripts and logs see just the errors, and never when `quiet`.
bool NoticesWanted(bool quiet);

// The line "tessarow: 12/100 sheets done, 0.4 s", shown when `wanted` and the run has more
// than a few sheets. Any thread.
class ProgressLine {
 public:
  ProgressLine(bool wanted, size_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // One more sheet is done; the line is redrawn, at most ten times a second.
  void Step();
  // Erases the line, e.g. before a message is printed; the next step draws it again.
  void Clear();

 private:
  void Draw();

  std::mutex mutex_;
  const std::chrono::steady_clock::time_point started_;
  const size_t total_;
  const bool shown_;
  size_t done_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_;
  size_t drawnLength_ = 0;
};

#endif  // TESSAROW_PROGRESS_LINE_H
