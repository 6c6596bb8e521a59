// Where the reorder copies the frame lines of a sheet: the one description of its geometry,
// which the drawing, the loss count, the compact preview, the frame data, the grid check and
// the window's pictures all follow.
//
// A block is four consecutive frame rows, one above the other, or with --columns four
// consecutive frame columns, side by side. Both are lines here: a sheet's pixel lines are its
// pixel rows, numbered from the top, or its pixel columns, numbered from the left, and each
// runs the whole sheet across.
#ifndef TESSAROW_BLOCK_PLAN_H
#define TESSAROW_BLOCK_PLAN_H

#include <cstdint>
#include <vector>

#include "olc/pixel.h"
#include "sheet/sheet_geometry.h"

// How many pixel lines thick a frame line is: the frame height for rows, the width for columns.
int32_t FrameThickness(const SheetGeometry& geometry);
// How long a frame is along its line: the frame width for rows, the height for columns.
int32_t FrameLength(const SheetGeometry& geometry);

// How many pixel lines a sheet of `size` has: its height, or its width for columns.
int32_t LinesOf(olc::vi2d size, BlockAxis axis);
// How long each of them is: its width, or its height for columns.
int32_t LineLengthOf(olc::vi2d size, BlockAxis axis);

// The pixel at `along` on pixel line `line`.
olc::vi2d PixelOnLine(BlockAxis axis, int32_t line, int32_t along);

// How many whole blocks a sheet of `size` holds.
int32_t WholeBlocks(olc::vi2d size, const SheetGeometry& geometry);

// The pixel lines of a sheet of `size` that the reorder draws from: its whole blocks, and
// with `keep_tail` the lines after them too; the rest of the output stays blank.
int32_t DrawnLines(olc::vi2d size, const SheetGeometry& geometry, bool keep_tail);

// `lines` pixel lines copied from line `from` of the sheet to line `to` of its output.
struct LineCopy {
  int32_t from;
  int32_t to;
  int32_t lines;
};

// The copies of the reorder, in the order they are drawn (a later one covers an earlier
// one where both land): each frame line of every whole block to its slot, then
// with `keep_tail` the lines after the last block to where they are.
std::vector<LineCopy> PlanCopies(olc::vi2d size, const SheetGeometry& geometry, bool keep_tail);

// The pixels of `count` pixel lines from `first` of a sheet of `size`: a rectangle the
// sheet's whole width (height for columns) across.
struct PixelRect {
  olc::vi2d pos;
  olc::vi2d size;
};
PixelRect LinesRect(olc::vi2d size, BlockAxis axis, int32_t first, int32_t count);

#endif  // TESSAROW_BLOCK_PLAN_H
