// The frame data that --data writes beside each output: where each animation's frames lie
// in the sheet, in the frame-hash layout that engines' atlas loaders read (Pixi, Phaser),
// with the animations also as Aseprite's frame tags.
//
// An animation is one direction row of a block, named "<block>_<direction>" after the
// reorder ("walk_north"), or a row kept below the last block ("tail1"). Its frames are the
// row's frame-width cells from the left up to the last one that is not wholly transparent;
// transparent cells before that are kept, since they are timing. A row without any is no
// animation. With --columns the same holds for the frame columns: an animation is a
// direction column, or a column kept right of the last block, and its frames run down it.
#ifndef TESSAROW_FRAME_DATA_H
#define TESSAROW_FRAME_DATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "olc/sprite.h"
#include "sheet/run_config.h"

struct FrameRect {
  int32_t x, y, w, h;
};

struct Animation {
  std::string name;
  std::vector<FrameRect> frames;
};

struct SheetFrames {
  std::vector<Animation> animations;
  // The sheet is not a whole number of frames wide (high, with --columns): the partial cell
  // at the end of each row (column) is left out.
  bool partialCell = false;
};

// The animations of `output`, a sheet as the pass drew it.
SheetFrames FramesOfOutput(const olc::Sprite& output, const RunOptions& options);

// The animations the output of `sheet` will have, worked out without drawing it: for the
// dry run.
SheetFrames FramesOfSheet(const olc::Sprite& sheet, const RunOptions& options);

// The JSON file for an output of `width` x `height` pixels whose PNG is `image_name`.
std::string FrameDataJson(const SheetFrames& frames, const std::string& image_name, int32_t width,
                          int32_t height);

// Where the data of `output` goes: its name with ".json" in place of its extension
// ("art/hero.png" -> "art/hero.json"); a name without an extension, or whose extension is
// already ".json", gets ".json" added.
std::string FrameDataPath(const std::string& output);

// "20 animations, 172 frames"
std::string FrameDataSummary(const SheetFrames& frames);

#endif  // TESSAROW_FRAME_DATA_H
