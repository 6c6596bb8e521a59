// The frame data that --data writes beside each output: where each animation's frames lie
// in the sheet, in the frame-hash layout that engines' atlas loaders read (Pixi, Phaser),
// with the animations also as Aseprite's frame tags. Frames are keyed by their place in the
// file, "0", "1", ..., as Aseprite's own export keys them, since Phaser's Aseprite loader
// looks a tag's frames up by those numbers.
//
// An animation is one direction row of a block, named "<block>_<direction>" after the
// reorder ("walk_north"), or a row kept below the last block ("tail1"). Its frames are the
// row's frame-width cells from the left up to the last one that is not wholly transparent;
// transparent cells before that are kept, since they are timing. A row without any is no
// animation. With --columns the same holds for the frame columns: an animation is a
// direction column, or a column kept right of the last block, and its frames run down it.
//
// Sheets of one pixel size in a run are layers of one character: they share one table of
// animations, each row running to the last cell that is visible in any of them. A block
// whose frame count --blocks gives has that many frames in every direction, visible or not.
#ifndef TESSAROW_FRAME_DATA_H
#define TESSAROW_FRAME_DATA_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "olc/index_sprite.h"
#include "olc/sprite.h"
#include "sheet/layout_plan.h"
#include "sheet/run_config.h"

struct FrameRect {
  int32_t x, y, w, h;
};

struct Animation {
  std::string name;
  std::vector<FrameRect> frames;
};

// How many frames each line of a sheet that may hold an animation has, in order (the
// block's four lines, block after block, then the kept ones below): its cells up to the
// last visible one, 0 for none.
struct SheetFrames {
  std::vector<int32_t> counts;
  // The sheet is not a whole number of frames wide (high, with --columns): the partial cell
  // at the end of each row (column) is left out.
  bool partialCell = false;
};

// The frame lines of an output of `size` that may hold an animation, as the frame data
// names them: every block's direction lines, then with --keep-tail each whole frame line
// below them. `planned`, when given and not empty, are the lines instead (a layout plan's).
std::vector<PlannedLine> AnimationLines(olc::vi2d size, const RunOptions& options,
                                        const std::vector<PlannedLine>* planned = nullptr);

// The frames of `output`, a sheet as the pass drew it, on the lines AnimationLines gives.
SheetFrames FramesOfOutput(const olc::Sprite& output, const RunOptions& options,
                           const std::vector<PlannedLine>* planned = nullptr);
// The same of an output drawn as palette indices.
SheetFrames FramesOfOutput(const olc::IndexSprite& output, const RunOptions& options,
                           const std::vector<PlannedLine>* planned = nullptr);

// The frames the output of `sheet` will have, worked out without drawing it: for the dry run.
// With a layout choice, `layout` is the sheet's plan.
SheetFrames FramesOfSheet(const olc::Sprite& sheet, const RunOptions& options, const LayoutPlan* layout = nullptr);

// Takes into `table`, the frames shared by sheets of one size, those of another such sheet.
void ShareFrames(SheetFrames& table, const SheetFrames& frames);

// The animations of a sheet of `size` whose frames are `table`, with the counts --blocks
// gives (at most as many as its lines have cells).
std::vector<Animation> AnimationsOf(olc::vi2d size, const SheetFrames& table, const RunOptions& options,
                                    const std::vector<PlannedLine>* planned = nullptr);

// How many names a sheet of `size` has places for: its blocks, and the lines kept below them.
size_t NamePlaces(olc::vi2d size, const RunOptions& options);

// How many cells each line of a sheet of `size` has: the most frames an animation can have.
int32_t CellsPerLine(olc::vi2d size, const SheetGeometry& geometry);

// A name two animation lines of an output of `size` pixels would share, so that a loader
// would keep one of them: a --blocks name that another block has by default ("block2"),
// or a tail row named as a block's direction row ("walk_north"). Whether the lines hold
// frames does not matter, so that a run's names do not depend on its pixels. `planned` as
// for AnimationLines.
std::optional<std::string> SharedAnimationName(olc::vi2d size, const RunOptions& options,
                                               const std::vector<PlannedLine>* planned = nullptr);

// The JSON file for an output of `width` x `height` pixels whose PNG is `image_name`, each
// frame lasting `frame_ms` milliseconds: one frame, animation or tag a line.
std::string FrameDataJson(const std::vector<Animation>& animations, const std::string& image_name, int32_t width,
                          int32_t height, int32_t frame_ms);

// Where the data of `output` goes: its name with ".json" in place of its extension
// ("art/hero.png" -> "art/hero.json"); a name without an extension, or whose extension is
// already ".json", gets ".json" added.
std::string FrameDataPath(const std::string& output);

// "20 animations, 172 frames"
std::string FrameDataSummary(const std::vector<Animation>& animations);

#endif  // TESSAROW_FRAME_DATA_H
