// What a sheet loses in the reorder: counted as it streams through the pass, said in its
// dry-run line and summed up at the end of a run.
#ifndef TESSAROW_SHEET_LOSS_H
#define TESSAROW_SHEET_LOSS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "olc/index_sprite.h"
#include "olc/sprite.h"
#include "sheet/block_plan.h"
#include "sheet/layout_plan.h"

// What the pass leaves out of one sheet's output: partly transparent pixels that the mask
// rule makes blank, and pixel lines after the last whole block (rows below it, or columns
// right of it) that are not blank but are left so.
struct SheetLoss {
  uint64_t pixels = 0;
  int32_t tailStart = 0;  // the first line left blank; the sheet's line count when none is
  int32_t tailLines = 0;  // how many lines from there on hold a visible pixel
};
// The loss of `sheet` as the reorder draws the blocks of `geometry`: with or without the mask rule,
// with or without the lines after its last block.
SheetLoss CountLoss(const olc::Sprite& sheet, const SheetGeometry& geometry, bool copy_alpha, bool keep_tail);
SheetLoss CountLoss(const olc::IndexSprite& sheet, const SheetGeometry& geometry, bool copy_alpha, bool keep_tail);
// The same for an output laid out by `plan`: the pixels its copies lose to the mask rule,
// and without --only-blocks, which chooses its lines itself, the lines the plan leaves out
// after the last block.
SheetLoss CountLayoutLoss(const olc::Sprite& sheet, const LayoutPlan& plan, const RunOptions& options);
SheetLoss CountLayoutLoss(const olc::IndexSprite& sheet, const LayoutPlan& plan, const RunOptions& options);

// The loss of one sheet of `lines` pixel lines as texts without the sheet's name, each
// saying what avoids it.
std::vector<std::string> LossTexts(const SheetLoss& loss, int32_t lines, BlockAxis axis);

// The losses of a whole run, one line per kind.
class LossSummary {
 public:
  void Add(const SheetLoss& loss);
  // "tessarow: 64 of 100 sheets lost 2,104,512 partly transparent pixels (--copy-alpha or
  // --lossless keeps them)", fitted to the terminal, and the same for rows; `sheets` is how
  // many sheets were written, whose blocks run along `axis`.
  std::vector<std::string> Lines(size_t sheets, BlockAxis axis) const;

 private:
  size_t pixelSheets_ = 0, lineSheets_ = 0;
  uint64_t pixels_ = 0, lines_ = 0;
};

#endif  // TESSAROW_SHEET_LOSS_H
