// Where a reordered sheet is written.
#ifndef TESSAROW_OUTPUT_NAME_H
#define TESSAROW_OUTPUT_NAME_H

#include <string>

// Everything after the last backslash of `sheet_file`, or all of it when it has none. Only
// the backslash separates, so a name with forward slashes is written where it was read.
std::string OutputName(const std::string& sheet_file);

// `folder` and then `name` below it; `folder` alone when `name` is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// The part of `name` that is kept below an output folder: all of it when it is relative
// and has no ".." part (without its "." and empty parts), else only its last part, as
// "mogrify -path" does; empty when that last part is ".", ".." or nothing, so that the
// name never leads out of the folder.
std::string NameInsideFolder(const std::string& name);

// Where the sheet `sheet_file` named on the command line is written: OutputName(sheet_file)
// as it stands (relative to the working directory) when `output_dir` is empty, else that
// name kept inside `output_dir` (NameInsideFolder), its folders with it. An empty name stays
// empty, so that it is refused like any empty name.
std::string OutputPath(const std::string& output_dir, const std::string& sheet_file);

// Where the sheet `relative` found under the folder `folder` is written: in place when
// `output_dir` is empty, else at the same place in a copy of the tree inside `output_dir`,
// the folder kept as NameInsideFolder keeps it.
std::string FoundOutputPath(const std::string& output_dir, const std::string& folder, const std::string& relative);

// One name for the file that writing `path` replaces, the same for every path that leads
// to it ("a.png", "./a.png", a symbolic link to it, even one whose file does not exist yet,
// the same folder through a bind mount): the links at its end followed as ReplaceFile
// follows them, then the device and inode of the folder and the last name part. Two hard
// links to one file are two names, each replaced on its own. Based on `path` itself when
// even the folder cannot be found.
std::string SameFileKey(const std::string& path);

#endif  // TESSAROW_OUTPUT_NAME_H
