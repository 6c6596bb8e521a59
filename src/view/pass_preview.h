// After the pass, with --preview: the sheets of the run, one at a time, each direction's
// frames (down its column, with --columns) of one block playing in a loop, so that a wrong order shows at a glance.
// After a write they are the outputs, read back from their files (only while each is still the file the pass left
// there); after a dry run they are the inputs, read and reordered again as the pass would, so that the order can be
// checked before anything is written. Left and Right step through the sheets, Up and Down through the blocks; Escape or
// closing the window ends it.
#ifndef TESSAROW_PASS_PREVIEW_H
#define TESSAROW_PASS_PREVIEW_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "olc/pixel_game_engine.h"
#include "olc/sprite.h"
#include "sheet/block_plan.h"
#include "sheet/run_config.h"

// One sheet the preview can show: the name it is shown under and how to get its reordered
// pixels, an empty sprite when they cannot be had. Only one is held at a time.
struct PreviewSheet {
  std::string name;
  std::function<olc::Sprite()> load;
};

// A written output, read back only while it is still the file the pass wrote.
PreviewSheet WrittenPreview(const WrittenSheet& written);

// What the preview shows and where it is; touched on the engine's thread alone.
class PassPreview {
 public:
  // Once the pass is done: takes the sheets to show (in command-line order) and loads the
  // first; their blocks are those of `geometry`, their lines labelled with `output_order`.
  // False when there is none, which is said on standard error; true when frames should
  // follow.
  bool Start(olc::PixelGameEngine& engine, std::vector<PreviewSheet> sheets, bool dry_run,
             const SheetGeometry& geometry, std::string output_order);
  // One frame of the preview, `elapsed` seconds after the last. False when it ends (Escape).
  bool Play(olc::PixelGameEngine& engine, float elapsed);

 private:
  void ShowBlock(int32_t block);
  // Loads the current sheet, staying at the block shown when it has one.
  void LoadCurrent();

  std::vector<PreviewSheet> sheets_;
  size_t index_ = 0;
  olc::Sprite sheet_;
  SheetGeometry geometry_;
  std::string outputOrder_;
  int32_t block_ = 0;
  std::array<int64_t, 4> frames_{1, 1, 1, 1};
  double seconds_ = 0;
};

// How many frames (the frame width wide, or the whole width when that does not fit; with
// columns the frame height high, or the whole height) each line of block `block` of
// `geometry` plays: up to the last frame with a pixel that is not fully transparent, at
// least 1.
std::array<int64_t, 4> FramesOfBlock(const olc::Sprite& sheet, int32_t block, const SheetGeometry& geometry);

// The drawing of one frame into the engine's screen: sheet `index` of `count`, named
// `name`, showing frame `frame` (counted on, each line wrapping around after its `frames`)
// of each direction's line of block `block` (from 0) of `geometry`, labelled with the
// letters of `output_order`, with the block's number and frame count. An empty sheet is said to be unreadable. The
// pixel mode and draw target are left as they were.
void DrawPreview(olc::PixelGameEngine& engine, const olc::Sprite& sheet, const std::string& name, size_t index,
                 size_t count, const SheetGeometry& geometry, const std::string& output_order, int32_t block,
                 const std::array<int64_t, 4>& frames, int64_t frame);

#endif  // TESSAROW_PASS_PREVIEW_H
