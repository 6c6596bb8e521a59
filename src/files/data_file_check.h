// Whether a sheet's --data file may be written where it goes. The pack names that path, not
// the user: a link there could lead anywhere, and a JSON file already there may be the
// pack's own (the atlas of another tool), which nothing else would bring back.
#ifndef TESSAROW_DATA_FILE_CHECK_H
#define TESSAROW_DATA_FILE_CHECK_H

#include <optional>
#include <string>

#include "base/failure.h"

// What every --data file holds, in its "meta", and nothing another tool writes does (files
// of earlier versions have a space after the colon).
inline constexpr char kDataFileMark[] = "\"app\":\"tessarow\"";

// Why the entry at `path` may not be replaced by a --data file, worded to follow its name
// ("is a symbolic link, ..."): it is a symbolic link (never followed, wherever it leads), or
// a regular file without kDataFileMark. Empty when there is nothing there or a --data file
// of ours. `dir`: the open folder `path` lies in, or -1 to look `path` up as it is.
std::optional<Failure> DataFileRefusal(const std::string& path, int dir);

#endif  // TESSAROW_DATA_FILE_CHECK_H
