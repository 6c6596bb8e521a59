/*
 * Tests a sheet's size against the frame grid by remainder and puts the result into words, with
 * one shared phrase for the per-sheet text and the run's summary.
 */
#include "sheet/frame_grid.h"

#include "base/text_fit.h"

namespace {

std::string FrameGrid(const SheetGeometry& geometry) {
  return "a whole number of " + std::to_string(geometry.frameWidth) + " x " + std::to_string(geometry.frameHeight) +
         " frames";
}

}  // namespace

GridMisfit MisfitOnGrid(const SheetGeometry& geometry, int32_t width, int32_t height) {
  // With 64 x 64 frames a 200 x 128 sheet leaves 200 % 64 = 8, so only wide is set. frameHeight is
  // a divisor here and must not be 0.
  return {geometry.frameWidth > 0 && width % geometry.frameWidth != 0, height % geometry.frameHeight != 0};
}

std::optional<std::string> GridMisfitText(const SheetGeometry& geometry, int32_t width, int32_t height) {
  const auto [wide, high] = MisfitOnGrid(geometry, width, height);
  if (!wide && !high) return std::nullopt;
  return "not " + FrameGrid(geometry) + (wide && high ? " wide or high" : wide ? " wide" : " high");
}

std::string GridMisfitSummary(const SheetGeometry& geometry, size_t count) {
  return FitColumns("tessarow: note: " + Plural(count, "sheet is", "sheets are") + " not " + FrameGrid(geometry) +
                    " wide or high; -n shows which");
}
