// --split: each animation of an output (a block's direction line, or a line kept below the
// blocks) written as a strip of its own beside where the output would go, named after the
// output and the animation: "out/hero.png" -> "out/hero_walk_north.png".
#ifndef TESSAROW_STRIP_SPLIT_H
#define TESSAROW_STRIP_SPLIT_H

#include <optional>
#include <string>
#include <vector>

#include "olc/sprite.h"
#include "pass/block_plan.h"
#include "pass/layout_plan.h"
#include "pass/run_config.h"

struct Strip {
  std::string path;
  std::string animation;  // "walk_north"
  size_t place;           // of its block among the --blocks names
  PixelRect rect;         // in the output
};

// The strips of the output `output`, `size` pixels, whose animation lines are `lines` (the
// layout plan's; when empty, those the frame data names).
std::vector<Strip> StripsOf(const std::string& output, olc::vi2d size, const RunOptions& options,
                            const std::vector<PlannedLine>& lines);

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

// The pixels of `rect` of `canvas`, as an image of their own.
olc::Sprite CutStrip(const olc::Sprite& canvas, const PixelRect& rect);

#endif  // TESSAROW_STRIP_SPLIT_H
