// The engine application: its on-create hook reorders every sheet of the run configuration.
#ifndef TESSAROW_EXAMPLE_H
#define TESSAROW_EXAMPLE_H

#include <cstddef>
#include <cstdint>

#include "olc/pixel_game_engine.h"
#include "sheet/block_plan.h"
#include "sheet/layout_plan.h"
#include "sheet/run_config.h"
#include "view/pass_preview.h"

class Example : public olc::PixelGameEngine {
 public:
  // The run to do, as the command line read it.
  explicit Example(RunOptions options = {});

  // Streams every sheet through reading, redrawing each block's rows in the target order
  // and writing the result to its output name; prints "Done!" (unless stopped by a signal)
  // and returns false, so that no frame runs, unless the written sheets are to be
  // previewed. With a dry run, says what it would write instead of reordering and writing.
  bool OnUserCreate() override;
  // One frame of the preview.
  bool OnUserUpdate(float fElapsedTime) override;

  // What the pass did, once OnUserCreate has run.
  const PassResult& result() const { return result_; }
  // The run it was given.
  const RunOptions& options() const { return options_; }

  // Draws into `canvas`, which has the sheet's size, the sheet's blocks of `geometry` with
  // their lines in the target order (N, E, S, W unless --to) under the current pixel mode,
  // and with `keep_tail` the lines after them where they were; every other pixel becomes
  // blank. Uses the draw target, so call it on one thread at a time.
  void ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas, const SheetGeometry& geometry, bool keep_tail);
  // Draws into `canvas`, of the plan's size, the copies of `plan` under the current pixel
  // mode, onto blank. Uses the draw target, as ReorderSheet() does.
  void DrawLayout(const olc::Sprite& sheet, olc::Sprite* canvas, const LayoutPlan& plan);

 private:
  // The input of sheet i read again and reordered as the pass would, for the preview of a
  // dry run; an empty sprite when it can no longer be read.
  olc::Sprite ReorderedInput(size_t i);

  const RunOptions options_;
  PassResult result_;
  PassPreview preview_;
};

#endif  // TESSAROW_EXAMPLE_H
