/*
 * Turns a sheet's height into the row copies of the reorder, with the drawn height and the copies
 * resting on one count of whole blocks so that they agree.
 */
#include "pass/row_plan.h"

#include "pass/run_config.h"

int32_t WholeBlocks(int32_t sheet_height) { return sheet_height / frameHeight / 4; }

int32_t DrawnRows(int32_t sheet_height, bool keep_tail) {
  return keep_tail ? sheet_height : WholeBlocks(sheet_height) * 4 * frameHeight;
}

std::vector<RowCopy> PlanRowCopies(int32_t sheet_height, bool keep_tail) {
  std::vector<RowCopy> copies;
  const int32_t blocks = WholeBlocks(sheet_height);
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t base = b * frameHeight * 4;
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t sourceRow = c * frameHeight + base;
      copies.push_back({sourceRow, rowOffsets[c] * frameHeight + sourceRow, frameHeight});
    }
  }
  const int32_t tail = blocks * frameHeight * 4;
  // With frameHeight 32, a sheet 300 high has two blocks ending at row 256, so the tail is {256,
  // 256, 44}.
  if (keep_tail && tail < sheet_height) copies.push_back({tail, tail, sheet_height - tail});
  return copies;
}
