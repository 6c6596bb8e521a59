// The frame grid of a run: the frame size, which way its blocks run and where each frame
// line of a block goes. Made once from what the command line read; everything that lays a
// sheet out in frames, words its size or draws its blocks takes it as a parameter.
#ifndef TESSAROW_SHEET_GEOMETRY_H
#define TESSAROW_SHEET_GEOMETRY_H

#include <array>
#include <cstdint>

// Whether a block is four frame rows, or with --columns four frame columns.
enum class BlockAxis { kRows, kColumns };

struct SheetGeometry {
  // For input line slot c of a block, the output slot is c + rowOffsets[c].
  std::array<int32_t, 4> rowOffsets{};
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  BlockAxis axis = BlockAxis::kRows;
};

#endif  // TESSAROW_SHEET_GEOMETRY_H
