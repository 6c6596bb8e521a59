// One sheet of a run, as the command line found it.
#ifndef TESSAROW_SHEET_JOB_H
#define TESSAROW_SHEET_JOB_H

#include <string>
#include <vector>

struct SheetJob {
  // The file read: its name exactly as given on the command line, or as found under a folder
  // given with --recursive (the folder's name, then the path below it).
  std::string input;
  // Where its output is written.
  std::string output;
  // Found by a folder walk as a regular file, so read only while it still is one.
  bool found = false;
};

// The inputs, and the outputs, of `jobs` in their order.
std::vector<std::string> InputsOf(const std::vector<SheetJob>& jobs);
std::vector<std::string> OutputsOf(const std::vector<SheetJob>& jobs);

#endif  // TESSAROW_SHEET_JOB_H
