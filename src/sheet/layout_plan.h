// Where each frame of an output comes from when --only-blocks, --frames or --mirror change
// the layout: the output's size, the copies that draw it and the lines its animations lie
// on. Without them the reorder follows block_plan.h alone.
#ifndef TESSAROW_LAYOUT_PLAN_H
#define TESSAROW_LAYOUT_PLAN_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "olc/pixel.h"
#include "sheet/run_config.h"

// The `size` pixels at `from` of the sheet drawn at `to` of the output, with `flip` mirrored
// left to right.
struct CellCopy {
  olc::vi2d from;
  olc::vi2d to;
  olc::vi2d size;
  bool flip;
};

// A frame line of the output that may hold an animation: its name in the frame data
// ("walk_north", "tail1"), its first pixel line, and the place of its block (or of itself,
// below the blocks) among the --blocks names.
struct PlannedLine {
  std::string name;
  int32_t start;
  size_t place;
};

struct LayoutPlan {
  olc::vi2d size;
  // In the order they are drawn, onto a blank output.
  std::vector<CellCopy> copies;
  // With --only-blocks; otherwise empty, and the output's lines are named as the sheet's are.
  std::vector<PlannedLine> lines;
};

// The plan for a sheet of `sheet` pixels; nullopt with the reason in *err (without the
// sheet's name: "has no block 5, only 4") when it lacks a block or tail the options name.
std::optional<LayoutPlan> PlanLayout(olc::vi2d sheet, const RunOptions& options, std::string* err);

#endif  // TESSAROW_LAYOUT_PLAN_H
