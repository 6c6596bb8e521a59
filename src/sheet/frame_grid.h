// Whether a sheet is a whole number of frames wide and high. The reorder itself only
// follows frame rows, so a sheet that does not fit is still reordered; it is only said.
#ifndef TESSAROW_FRAME_GRID_H
#define TESSAROW_FRAME_GRID_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sheet/sheet_geometry.h"

// Where a sheet of `width` x `height` pixels leaves the grid of the frames of `geometry`:
// a width that is not a whole number of frames, a height that leaves part of a frame
// row. A frame width below 1 names no width, so only the height counts then.
struct GridMisfit {
  bool wide = false;
  bool high = false;
};
GridMisfit MisfitOnGrid(const SheetGeometry& geometry, int32_t width, int32_t height);

// For a sheet of `width` x `height` pixels that does not fit the frames of `geometry`, what its dry-run line says: "not
// a whole number of 64 x 64 frames wide" (or "high", or "wide or high" for both); nullopt when it fits. A frame width
// below 1 names no width, so only the height is checked then.
std::optional<std::string> GridMisfitText(const SheetGeometry& geometry, int32_t width, int32_t height);

// The line once per run for the `count` sheets that did not fit, pointing at -n:
//   tessarow: note: 3 sheets are not a whole number of 64 x 64 frames wide or high; -n
//   shows which
std::string GridMisfitSummary(const SheetGeometry& geometry, size_t count);

#endif  // TESSAROW_FRAME_GRID_H
