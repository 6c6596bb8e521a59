// The process's standard streams: made safe to use at start, checked at the end.
#ifndef TESSAROW_STANDARD_STREAMS_H
#define TESSAROW_STANDARD_STREAMS_H

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no file the
// tool opens later takes one of their numbers and receives messages meant for a stream.
// False when that cannot be done.
bool OpenClosedStandardStreams();

// Sends std::cout through a buffer that remembers why a write to standard output failed.
void CheckStandardOutput();

// Flushes standard output and turns `status` into the run's exit status: a run that would
// have succeeded fails with "tessarow: write error: REASON" on standard error when
// anything written to standard output was lost (a full disk, a closed pipe).
int FinishStandardOutput(int status);

// Sends std::cerr through a filter that remembers why a write to standard error failed.
void CheckStandardError();

// For a run whose report is its standard error (the dry run): turns `status` into a
// failure when anything written there was lost, saying so there as well as it still can
// ("tessarow: write error on standard error: REASON").
int FinishStandardError(int status);

#endif  // TESSAROW_STANDARD_STREAMS_H
