/*
 * Works out which runs of lines move where when a sheet is reordered in blocks of four frames, by
 * rows or by columns. The small helpers resolve the axis, so that PlanCopies counts in lines alone
 * and PixelOnLine turns lines back into pixels.
 */
#include "pass/block_plan.h"

#include "pass/run_config.h"

int32_t FrameThickness(BlockAxis axis) { return axis == BlockAxis::kRows ? frameHeight : frameWidth; }

int32_t FrameLength(BlockAxis axis) { return axis == BlockAxis::kRows ? frameWidth : frameHeight; }

int32_t LinesOf(olc::vi2d size, BlockAxis axis) { return axis == BlockAxis::kRows ? size.y : size.x; }

int32_t LineLengthOf(olc::vi2d size, BlockAxis axis) { return axis == BlockAxis::kRows ? size.x : size.y; }

olc::vi2d PixelOnLine(BlockAxis axis, int32_t line, int32_t along) {
  return axis == BlockAxis::kRows ? olc::vi2d{along, line} : olc::vi2d{line, along};
}

// Both divisions round down: 300 lines with frames 64 thick hold 4 whole frames, so 1 block.
int32_t WholeBlocks(olc::vi2d size, BlockAxis axis) { return LinesOf(size, axis) / FrameThickness(axis) / 4; }

int32_t DrawnLines(olc::vi2d size, BlockAxis axis, bool keep_tail) {
  return keep_tail ? LinesOf(size, axis) : WholeBlocks(size, axis) * 4 * FrameThickness(axis);
}

std::vector<LineCopy> PlanCopies(olc::vi2d size, BlockAxis axis, bool keep_tail) {
  std::vector<LineCopy> copies;
  const int32_t blocks = WholeBlocks(size, axis), frame = FrameThickness(axis), lines = LinesOf(size, axis);
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t base = b * frame * 4;
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t sourceLine = c * frame + base;
      // The offset counts frames from the source line, so an offset of 1 moves the frame one
      // thickness further on.
      copies.push_back({sourceLine, rowOffsets[c] * frame + sourceLine, frame});
    }
  }
  const int32_t tail = blocks * frame * 4;
  if (keep_tail && tail < lines) copies.push_back({tail, tail, lines - tail});
  return copies;
}

PixelRect LinesRect(olc::vi2d size, BlockAxis axis, int32_t first, int32_t count) {
  return {PixelOnLine(axis, first, 0), PixelOnLine(axis, count, LineLengthOf(size, axis))};
}
