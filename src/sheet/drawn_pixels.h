// The pixels the reorder leaves in a sheet's output, worked out without drawing it: the
// copies of the block plan, or of a layout plan, in their order onto a blank canvas, under
// the mask rule (a fully opaque pixel is stored, any other leaves the one below) or, with
// --copy-alpha, every pixel as it is. What the dry run reports of an output follows it.
#ifndef TESSAROW_DRAWN_PIXELS_H
#define TESSAROW_DRAWN_PIXELS_H

#include <cstdint>
#include <vector>

#include "olc/sprite.h"
#include "sheet/layout_plan.h"
#include "sheet/sheet_geometry.h"

class DrawnPixels {
 public:
  // The output of the block plan of `geometry`. `sheet` must outlive this.
  DrawnPixels(const olc::Sprite& sheet, const SheetGeometry& geometry, bool copy_alpha, bool keep_tail);
  // The output of `layout`, a plan for `sheet`.
  DrawnPixels(const olc::Sprite& sheet, const LayoutPlan& layout, BlockAxis axis, bool copy_alpha);

  // The output's pixel at (x, y), a point of the output.
  olc::Pixel At(int32_t x, int32_t y) const;

 private:
  DrawnPixels(const olc::Sprite& sheet, olc::vi2d size, BlockAxis axis, bool copy_alpha, std::vector<CellCopy> copies);

  const olc::Sprite& sheet_;
  const BlockAxis axis_;
  const bool copyAlpha_;
  const std::vector<CellCopy> copies_;
  // For every output line, the copies drawn onto it, in drawing order.
  std::vector<std::vector<uint32_t>> copiesOn_;
};

#endif  // TESSAROW_DRAWN_PIXELS_H
