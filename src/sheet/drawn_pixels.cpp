/*
 * Answers what colour an output pixel will have by replaying, for that one point, the copies that
 * touch its line. Both public constructors reduce their plan to one list of cell copies, and the
 * private one indexes that list by output line. A lookup then walks a short list instead of the
 * whole plan.
 */
#include "sheet/drawn_pixels.h"

#include <algorithm>
#include <utility>

#include "sheet/block_plan.h"

namespace {

std::vector<CellCopy> BlockPlanCopies(olc::vi2d size, const SheetGeometry& geometry, bool keep_tail) {
  std::vector<CellCopy> copies;
  for (const LineCopy& copy : PlanCopies(size, geometry, keep_tail)) {
    const PixelRect to = LinesRect(size, geometry.axis, copy.to, copy.lines);
    // A block plan copy spans the sheet from its first column or row and is not mirrored.
    copies.push_back({PixelOnLine(geometry.axis, copy.from, 0), to.pos, to.size, false});
  }
  return copies;
}

}  // namespace

DrawnPixels::DrawnPixels(const olc::Sprite& sheet, const SheetGeometry& geometry, bool copy_alpha, bool keep_tail)
    : DrawnPixels(sheet, {sheet.width, sheet.height}, geometry.axis, copy_alpha,
                  BlockPlanCopies({sheet.width, sheet.height}, geometry, keep_tail)) {}

DrawnPixels::DrawnPixels(const olc::Sprite& sheet, const LayoutPlan& layout, BlockAxis axis, bool copy_alpha)
    : DrawnPixels(sheet, layout.size, axis, copy_alpha, layout.copies) {}

DrawnPixels::DrawnPixels(const olc::Sprite& sheet, olc::vi2d size, BlockAxis axis, bool copy_alpha,
                         std::vector<CellCopy> copies)
    : sheet_(sheet),
      axis_(axis),
      copyAlpha_(copy_alpha),
      copies_(std::move(copies)),
      copiesOn_(size_t(LinesOf(size, axis))) {
  const bool rows = axis == BlockAxis::kRows;
  const int32_t lines = LinesOf(size, axis);
  for (size_t k = 0; k < copies_.size(); ++k) {
    const CellCopy& copy = copies_[k];
    const int32_t first = rows ? copy.to.y : copy.to.x, end = first + LinesOf(copy.size, axis);
    for (int32_t line = std::max(first, 0); line < std::min(end, lines); ++line)
      copiesOn_[size_t(line)].push_back(uint32_t(k));
  }
}

olc::Pixel DrawnPixels::At(int32_t x, int32_t y) const {
  olc::Pixel out = olc::BLANK;
  // The walk goes on after a hit, because a later copy may cover it. The point must lie inside the
  // output: the index is not checked.
  for (uint32_t k : copiesOn_[size_t(axis_ == BlockAxis::kRows ? y : x)]) {
    const CellCopy& copy = copies_[k];
    const int32_t dx = x - copy.to.x, dy = y - copy.to.y;
    if (dx < 0 || dy < 0 || dx >= copy.size.x || dy >= copy.size.y) continue;
    // Mirroring is horizontal: in a cell 32 wide, dx 0 reads source column 31.
    const olc::Pixel in = sheet_.GetPixel(copy.from.x + (copy.flip ? copy.size.x - 1 - dx : dx), copy.from.y + dy);
    if (copyAlpha_ || in.a == 255) out = in;
  }
  return out;
}
