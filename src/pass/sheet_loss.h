// What a sheet loses in the reorder: counted as it streams through the pass, said in its
// dry-run line and summed up at the end of a run.
#ifndef TESSAROW_SHEET_LOSS_H
#define TESSAROW_SHEET_LOSS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "olc/sprite.h"

// What the pass leaves out of one sheet's output: partly transparent pixels that the mask
// rule makes blank, and rows below the last whole block that are not blank but are left so.
struct SheetLoss {
  uint64_t pixels = 0;
  int32_t tailStart = 0;  // the first row left blank; the sheet's height when none is
  int32_t tailRows = 0;   // how many rows from there on hold a visible pixel
};
// The loss of `sheet` as the reorder draws it: with or without the mask rule, with or
// without the rows below its last block.
SheetLoss CountLoss(const olc::Sprite& sheet, bool copy_alpha, bool keep_tail);

// The loss of one sheet as texts without the sheet's name, each saying what avoids it.
std::vector<std::string> LossTexts(const SheetLoss& loss, int32_t height);

// The losses of a whole run, one line per kind.
class LossSummary {
 public:
  void Add(const SheetLoss& loss);
  // "tessarow: 64 of 100 sheets lost 2,104,512 partly transparent pixels (--copy-alpha or
  // --lossless keeps them)", fitted to 80 columns, and the same for rows; `sheets` is how
  // many sheets were written.
  std::vector<std::string> Lines(size_t sheets) const;

 private:
  size_t pixelSheets_ = 0, rowSheets_ = 0;
  uint64_t pixels_ = 0, rows_ = 0;
};

#endif  // TESSAROW_SHEET_LOSS_H
