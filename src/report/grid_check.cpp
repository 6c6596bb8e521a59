/*
 * Words the result of checking sheets against the frame grid. GridMisfitLine takes one sheet and
 * returns either its complaint or an empty string, which is how a caller learns that it fits.
 * GridCheckSummary works from counts the caller has kept, and both end by fitting the finished
 * line to the terminal.
 */
#include "report/grid_check.h"

#include <vector>

#include "base/text_fit.h"
#include "files/quoted_name.h"
#include "sheet/block_plan.h"
#include "sheet/frame_grid.h"

namespace {

std::string FrameSize(const SheetGeometry& geometry) {
  return std::to_string(geometry.frameWidth) + "x" + std::to_string(geometry.frameHeight) + " frames";
}

std::string Pixels(int32_t count) { return Plural(uint64_t(count), "pixel", "pixels"); }

}  // namespace

std::string GridMisfitLine(const SheetGeometry& geometry, const std::string& sheet_file, int32_t width,
                           int32_t height) {
  const int32_t frameWidth = geometry.frameWidth, frameHeight = geometry.frameHeight;
  std::vector<std::string> faults;
  const GridMisfit misfit = MisfitOnGrid(geometry, width, height);
  // The faults are not exclusive. With 64-pixel rows a height of 100 is less than the 256 of one
  // block and also leaves 36 pixels over, so both are named.
  if (WholeBlocks({width, height}, geometry) == 0)
    faults.push_back(
        geometry.axis == BlockAxis::kRows
            ? Pixels(height) + " high, less than one block of four " + std::to_string(frameHeight) + "-pixel rows"
            : Pixels(width) + " wide, less than one block of four " + std::to_string(frameWidth) + "-pixel columns");
  if (misfit.wide)
    faults.push_back(Pixels(width) + " wide, not a whole number of " + std::to_string(frameWidth) + "-pixel frames");
  if (misfit.high)
    faults.push_back(Pixels(height) + " high, not a whole number of " + std::to_string(frameHeight) +
                     "-pixel frame rows");
  if (faults.empty()) return "";
  std::string line = "tessarow: check: " + QuotedName(sheet_file) + " (" + std::to_string(width) + " x " +
                     std::to_string(height) + ") does not fit " + FrameSize(geometry) + ": ";
  for (size_t k = 0; k < faults.size(); ++k) line += (k ? "; " : "") + faults[k];
  return FitColumns(line);
}

// The three counts must not overlap, and fitting plus misfits must not exceed count.
std::string GridCheckSummary(const SheetGeometry& geometry, size_t fitting, size_t misfits, size_t count) {
  std::string line = "tessarow: check: ";
  // This holds for a count of 0 too, which then reads as no sheets fitting rather than "0 of 0".
  if (fitting == count) {
    line += Plural(count, "sheet fits ", "sheets fit ");
  } else {
    line += Grouped(fitting);
    line += " of ";
    line += Plural(count, "sheet", "sheets");
    line += fitting == 1 ? " fits " : " fit ";
  }
  line += FrameSize(geometry);
  if (misfits > 0) line += (misfits == 1 ? "; 1 does not" : "; " + Grouped(misfits) + " do not");
  // What is neither fitting nor a misfit was not read: 10 - 8 - 1 leaves 1. The subtraction is
  // unsigned, so counts that add up to more than count would wrap to a huge number.
  const size_t unread = count - fitting - misfits;
  if (unread > 0) line.append("; ").append(Grouped(unread)).append(" cannot be read");
  return FitColumns(line);
}
