/*
 * Tests a sheet's size against the frame grid by remainder, then words a misfit as a phrase for
 * one sheet or as a fitted note for a count of sheets.
 */
#include "pass/frame_grid.h"

#include "pass/run_config.h"
#include "pass/text_fit.h"

namespace {

std::string FrameGrid() {
  return "a whole number of " + std::to_string(frameWidth) + " x " + std::to_string(frameHeight) + " frames";
}

}  // namespace

GridMisfit MisfitOnGrid(int32_t width, int32_t height) {
  // The test before the remainder keeps a zero frameWidth from being divided by, so such a width
  // never counts as a misfit.
  return {frameWidth > 0 && width % frameWidth != 0, height % frameHeight != 0};
}

std::optional<std::string> GridMisfitText(int32_t width, int32_t height) {
  const auto [wide, high] = MisfitOnGrid(width, height);
  if (!wide && !high) return std::nullopt;
  return "not " + FrameGrid() + (wide && high ? " wide or high" : wide ? " wide" : " high");
}

std::string GridMisfitSummary(size_t count) {
  return FitColumns("tessarow: note: " + Plural(count, "sheet is", "sheets are") + " not " + FrameGrid() +
                    " wide or high; -n shows which");
}
