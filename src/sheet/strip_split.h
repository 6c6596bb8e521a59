// --split: each animation of an output (a block's direction line, or a line kept below the
// blocks) written as a strip of its own beside where the output would go, named after the
// output and the animation: "out/hero.png" -> "out/hero_walk_north.png".
#ifndef TESSAROW_STRIP_SPLIT_H
#define TESSAROW_STRIP_SPLIT_H

#include <string>
#include <vector>

#include "olc/sprite.h"
#include "sheet/block_plan.h"
#include "sheet/layout_plan.h"
#include "sheet/run_config.h"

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

// The pixels of `rect` of `canvas`, as an image of their own.
olc::Sprite CutStrip(const olc::Sprite& canvas, const PixelRect& rect);

#endif  // TESSAROW_STRIP_SPLIT_H
