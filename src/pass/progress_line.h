// Telling the person at the terminal how far a long run has got, on one line of standard
// error that is redrawn in place and erased at the end.
#ifndef TESSAROW_PROGRESS_LINE_H
#define TESSAROW_PROGRESS_LINE_H

#include <cstddef>

// Whether warnings and the progress line are printed: only when standard error is a
// terminal, so that scripts and logs see just the errors, and never with --quiet.
bool NoticesWanted();

// Starts a phase in which `total` sheets get `what` ("read", "written"), showing
// "tessarow: 0/100 sheets read, 0.0 s" when notices are wanted and the run has more than a
// few sheets. The time counts from the first phase. Any thread.
void StartProgress(const char* what, size_t total);
// One more sheet of the phase is done; the line is redrawn, at most ten times a second.
void StepProgress();
// Erases the line, e.g. before a message is printed; the next step draws it again.
void ClearProgress();

#endif  // TESSAROW_PROGRESS_LINE_H
