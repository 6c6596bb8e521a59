/*
 * Turns the size of a sheet and its frame geometry into a list of line copies. Row and column
 * layouts share the same arithmetic: the axis is resolved in the small helpers at the top, and the
 * rest counts in pixel lines.
 */
#include "sheet/block_plan.h"

int32_t FrameThickness(const SheetGeometry& geometry) {
  return geometry.axis == BlockAxis::kRows ? geometry.frameHeight : geometry.frameWidth;
}

int32_t FrameLength(const SheetGeometry& geometry) {
  return geometry.axis == BlockAxis::kRows ? geometry.frameWidth : geometry.frameHeight;
}

int32_t LinesOf(olc::vi2d size, BlockAxis axis) { return axis == BlockAxis::kRows ? size.y : size.x; }

int32_t LineLengthOf(olc::vi2d size, BlockAxis axis) { return axis == BlockAxis::kRows ? size.x : size.y; }

olc::vi2d PixelOnLine(BlockAxis axis, int32_t line, int32_t along) {
  return axis == BlockAxis::kRows ? olc::vi2d{along, line} : olc::vi2d{line, along};
}

// Both divisions round down: 300 lines of 32-pixel frames make 9 frame lines, hence 2 blocks.
int32_t WholeBlocks(olc::vi2d size, const SheetGeometry& geometry) {
  return LinesOf(size, geometry.axis) / FrameThickness(geometry) / 4;
}

int32_t DrawnLines(olc::vi2d size, const SheetGeometry& geometry, bool keep_tail) {
  return keep_tail ? LinesOf(size, geometry.axis) : WholeBlocks(size, geometry) * 4 * FrameThickness(geometry);
}

std::vector<LineCopy> PlanCopies(olc::vi2d size, const SheetGeometry& geometry, bool keep_tail) {
  std::vector<LineCopy> copies;
  const int32_t blocks = WholeBlocks(size, geometry), frame = FrameThickness(geometry),
                lines = LinesOf(size, geometry.axis);
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t base = b * frame * 4;
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t sourceLine = c * frame + base;
      copies.push_back({sourceLine, geometry.rowOffsets[c] * frame + sourceLine, frame});
    }
  }
  const int32_t tail = blocks * frame * 4;
  // With 300 lines and a frame of 32, the tail is the 44 lines from 256, including those too few
  // for a frame.
  if (keep_tail && tail < lines) copies.push_back({tail, tail, lines - tail});
  return copies;
}

PixelRect LinesRect(olc::vi2d size, BlockAxis axis, int32_t first, int32_t count) {
  // The second call yields a size, not a point: `count` lands on the axis across the lines.
  return {PixelOnLine(axis, first, 0), PixelOnLine(axis, count, LineLengthOf(size, axis))};
}
