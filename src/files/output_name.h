// Where a reordered sheet is written.
#ifndef TESSAROW_OUTPUT_NAME_H
#define TESSAROW_OUTPUT_NAME_H

#include <string>

// Everything after the last backslash of `sheet_file`, or all of it when it has none. Only
// the backslash separates, so a name with forward slashes is written where it was read.
std::string OutputName(const std::string& sheet_file);

// OutputName(sheet_file) in the folder `output_dir`, or as it stands (relative to the
// working directory) when `output_dir` is empty. An empty output name stays empty, so that
// it is refused like any empty name.
std::string OutputPath(const std::string& output_dir, const std::string& sheet_file);

// One name for the file that writing `path` replaces, the same for every path that leads
// to it ("a.png", "./a.png", a symbolic link to it, even one whose file does not exist
// yet): the links at its end followed as ReplaceFile follows them, then the real path of
// the folder and the last name part; `path` itself when even the folder cannot be found.
std::string SameFileKey(const std::string& path);

// Whether writing `name` inside a folder could land outside it: an absolute name, or one
// with a ".." part.
bool LeavesFolder(const std::string& name);

#endif  // TESSAROW_OUTPUT_NAME_H
