// --check: whether a sheet fits the grid of the frame size, worded for an art repository's
// CI log.
#ifndef TESSAROW_GRID_CHECK_H
#define TESSAROW_GRID_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sheet/sheet_geometry.h"

// The line for a sheet of `width` x `height` pixels that does not fit the frames of
// `geometry`, naming every way it does not (no whole block; a width that is not a whole number of frames; a height that
// leaves part of a frame row); empty when it fits:
//   tessarow: check: 'hero.png' (830 x 1344) does not fit 64x64 frames: 830 pixels wide, ...
std::string GridMisfitLine(const SheetGeometry& geometry, const std::string& sheet_file, int32_t width, int32_t height);

// The closing line: how many of `count` sheets fit, and what became of the others.
//   tessarow: check: 8 of 10 sheets fit 64x64 frames; 1 does not; 1 cannot be read
std::string GridCheckSummary(const SheetGeometry& geometry, size_t fitting, size_t misfits, size_t count);

#endif  // TESSAROW_GRID_CHECK_H
