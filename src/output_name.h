// Where a reordered sheet is written.
#ifndef TESSAROW_OUTPUT_NAME_H
#define TESSAROW_OUTPUT_NAME_H

#include <string>

// Everything after the last backslash of `sheet_file`, or all of it when it has none. Only
// the backslash separates, so a name with forward slashes is written where it was read.
std::string OutputName(const std::string& sheet_file);

#endif  // TESSAROW_OUTPUT_NAME_H
