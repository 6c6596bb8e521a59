#include "sheet/drawn_pixels.h"

#include "sheet/block_plan.h"

DrawnPixels::DrawnPixels(const olc::Sprite& sheet, const SheetGeometry& geometry, bool copy_alpha, bool keep_tail)
    : sheet_(sheet),
      axis_(geometry.axis),
      copyAlpha_(copy_alpha),
      drawnFrom_(size_t(LinesOf({sheet.width, sheet.height}, geometry.axis))) {
  for (const LineCopy& copy : PlanCopies({sheet.width, sheet.height}, geometry, keep_tail))
    for (int32_t r = 0; r < copy.lines; ++r) drawnFrom_[size_t(copy.to + r)].push_back(copy.from + r);
}

olc::Pixel DrawnPixels::At(int32_t x, int32_t y) const {
  const bool rows = axis_ == BlockAxis::kRows;
  const int32_t line = rows ? y : x, along = rows ? x : y;
  olc::Pixel out = olc::BLANK;
  for (int32_t source : drawnFrom_[size_t(line)]) {
    const olc::vi2d from = PixelOnLine(axis_, source, along);
    const olc::Pixel in = sheet_.GetPixel(from.x, from.y);
    if (copyAlpha_ || in.a == 255) out = in;
  }
  return out;
}
