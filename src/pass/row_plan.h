// Where the reorder copies the rows of a sheet: the one description of its geometry, which
// the drawing, the loss count and the compact preview all follow.
#ifndef TESSAROW_ROW_PLAN_H
#define TESSAROW_ROW_PLAN_H

#include <cstdint>
#include <vector>

// How many whole blocks of four frame rows of frameHeight a sheet this high holds.
int32_t WholeBlocks(int32_t sheet_height);

// The rows of a sheet this high that the reorder draws from: its whole blocks, and with
// `keep_tail` the rows below them too; the rest of the output stays blank.
int32_t DrawnRows(int32_t sheet_height, bool keep_tail);

// `rows` pixel rows copied from row `from` of the sheet to row `to` of its output.
struct RowCopy {
  int32_t from;
  int32_t to;
  int32_t rows;
};

// The copies of the reorder, in the order they are drawn (a later one covers an earlier
// one where both land): each frame row of every whole block to its slot (rowOffsets), then
// with `keep_tail` the rows below the last block to where they are.
std::vector<RowCopy> PlanRowCopies(int32_t sheet_height, bool keep_tail);

#endif  // TESSAROW_ROW_PLAN_H
