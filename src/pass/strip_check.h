// Whether --split's strips may be written where they go.
#ifndef TESSAROW_STRIP_CHECK_H
#define TESSAROW_STRIP_CHECK_H

#include <optional>
#include <string>
#include <vector>

#include "sheet/strip_split.h"

// A strip's name comes from the pack and the run, not from the user: a strip whose path is
// a symbolic link, or whose --data file may not be replaced (DataFileRefusal), is refused,
// as are two strips of one name. The first such strip and why, worded to follow its name;
// empty when every strip may be written. `folder`: the open folder the strips lie in, or -1
// to look their paths up as they are.
struct StripRefusal {
  std::string strip;
  std::string reason;
};
std::optional<StripRefusal> RefusedStrip(const std::vector<Strip>& strips, int folder, bool frame_data);

// The strips that would replace a file already there.
std::vector<std::string> ReplacedStrips(const std::vector<Strip>& strips, int folder);

#endif  // TESSAROW_STRIP_CHECK_H
