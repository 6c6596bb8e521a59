/*
 * Counts what a reorder drops from a sheet and puts it into words. Templates shared by true-colour
 * and palette images do the scan through the AlphaAt overloads. The plain count walks the drawn
 * blocks for partly transparent pixels, then the tail for visible lines; the layout count reuses
 * that tail result but takes its pixels from the plan's copies. LossTexts words the resulting
 * SheetLoss for one sheet, while LossSummary adds up many.
 */
#include "sheet/sheet_loss.h"

#include <algorithm>

#include "base/text_fit.h"
#include "sheet/block_plan.h"

namespace {

// Both ends are inclusive and the verb comes along, so the caller's text can follow directly: 128
// and 128 give "row 128 is", 128 and 130 give "rows 128-130 are".
std::string Lines(int32_t from, int32_t to, BlockAxis axis) {
  const std::string line = axis == BlockAxis::kRows ? "row" : "column";
  return from == to ? line + " " + std::to_string(from) + " is"
                    : line + "s " + std::to_string(from) + "-" + std::to_string(to) + " are";
}

// A pixel's alpha, from its place in the image's row-major pixels.
uint8_t AlphaAt(const olc::Sprite& sheet, size_t at) { return sheet.pColData[at].a; }
uint8_t AlphaAt(const olc::IndexSprite& sheet, size_t at) { return sheet.palette[sheet.indices[at]].a; }

template <typename Image>
SheetLoss CountLossOf(const Image& sheet, const SheetGeometry& geometry, bool copy_alpha, bool keep_tail) {
  const BlockAxis axis = geometry.axis;
  SheetLoss loss;
  const olc::vi2d size{sheet.width, sheet.height};
  const int32_t lines = LinesOf(size, axis), drawn = DrawnLines(size, geometry, keep_tail);
  const size_t width = size_t(sheet.width);
  if (!copy_alpha) {
    const PixelRect block = LinesRect(size, axis, 0, drawn);
    for (int32_t y = 0; y < block.size.y; ++y)
      for (int32_t x = 0; x < block.size.x; ++x) {
        const uint8_t alpha = AlphaAt(sheet, size_t(y) * width + size_t(x));
        // Adds 1 for alpha 1 to 254 only: a pixel at 0 has nothing to lose, and one at 255 is
        // copied whole.
        loss.pixels += alpha != 0 && alpha != 255;
      }
  }
  loss.tailStart = drawn;
  const PixelRect tail = LinesRect(size, axis, drawn, lines - drawn);
  // One flag per tail line, counted from `drawn`: with 128 drawn, row 130 is flag 2. A column tail
  // is scanned row by row and may meet the same column many times, yet it must count once.
  std::vector<bool> visible(size_t(lines - drawn), false);
  for (int32_t y = tail.pos.y; y < tail.pos.y + tail.size.y; ++y) {
    for (int32_t x = tail.pos.x; x < tail.pos.x + tail.size.x; ++x) {
      if (AlphaAt(sheet, size_t(y) * width + size_t(x)) == 0) continue;
      visible[size_t((axis == BlockAxis::kRows ? y : x) - drawn)] = true;
      // One visible pixel is all a row needs.
      if (axis == BlockAxis::kRows) break;
    }
  }
  loss.tailLines = int32_t(std::count(visible.begin(), visible.end(), true));
  return loss;
}

template <typename Image>
SheetLoss CountLayoutLossOf(const Image& sheet, const LayoutPlan& plan, const RunOptions& options) {
  // Passing true skips the count over whole blocks, which would otherwise be added to the count of
  // the copies below.
  SheetLoss loss = CountLossOf(sheet, options.geometry, true, options.keepTail);
  if (!options.layout.blocks.empty()) {
    loss.tailStart = LinesOf({sheet.width, sheet.height}, options.geometry.axis);
    loss.tailLines = 0;
  }
  if (options.copyAlpha) return loss;
  for (const CellCopy& copy : plan.copies) {
    // Clips the copy to the sheet, so a cell hanging over an edge reads nothing outside it: x -8
    // with width 32 scans 0 to 23. A pixel that two copies take counts twice.
    const int32_t x0 = std::max(copy.from.x, 0), x1 = std::min(copy.from.x + copy.size.x, sheet.width);
    const int32_t y0 = std::max(copy.from.y, 0), y1 = std::min(copy.from.y + copy.size.y, sheet.height);
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const uint8_t alpha = AlphaAt(sheet, size_t(y) * size_t(sheet.width) + size_t(x));
        loss.pixels += alpha != 0 && alpha != 255;
      }
  }
  return loss;
}

}  // namespace

SheetLoss CountLoss(const olc::Sprite& sheet, const SheetGeometry& geometry, bool copy_alpha, bool keep_tail) {
  return CountLossOf(sheet, geometry, copy_alpha, keep_tail);
}

SheetLoss CountLoss(const olc::IndexSprite& sheet, const SheetGeometry& geometry, bool copy_alpha, bool keep_tail) {
  return CountLossOf(sheet, geometry, copy_alpha, keep_tail);
}

SheetLoss CountLayoutLoss(const olc::Sprite& sheet, const LayoutPlan& plan, const RunOptions& options) {
  return CountLayoutLossOf(sheet, plan, options);
}

SheetLoss CountLayoutLoss(const olc::IndexSprite& sheet, const LayoutPlan& plan, const RunOptions& options) {
  return CountLayoutLossOf(sheet, plan, options);
}

// The range runs to the sheet's last line even when tailLines counts fewer: 130 rows with
// tailStart 128 and one visible row still give "rows 128-129 are".
std::vector<std::string> LossTexts(const SheetLoss& loss, int32_t lines, BlockAxis axis) {
  std::vector<std::string> texts;
  if (loss.tailLines > 0)
    texts.push_back(Lines(loss.tailStart, lines - 1, axis) +
                    " not in a whole block and left blank (--keep-tail copies them)");
  if (loss.pixels > 0)
    texts.push_back(Plural(loss.pixels, "partly transparent pixel is", "partly transparent pixels are") +
                    " dropped (--copy-alpha keeps them)");
  return texts;
}

// Each comparison adds at most 1, so affected sheets are counted apart from their pixels and
// lines.
void LossSummary::Add(const SheetLoss& loss) {
  pixelSheets_ += loss.pixels > 0;
  pixels_ += loss.pixels;
  lineSheets_ += loss.tailLines > 0;
  lines_ += uint64_t(loss.tailLines);
}

std::vector<std::string> LossSummary::Lines(size_t sheets, BlockAxis axis) const {
  std::vector<std::string> lines;
  const std::string of = " of " + Plural(sheets, "sheet", "sheets") + " lost ";
  if (pixels_ > 0)
    lines.push_back(WithHint("tessarow: " + Grouped(pixelSheets_) + of +
                                 Plural(pixels_, "partly transparent pixel", "partly transparent pixels"),
                             "(--copy-alpha or --lossless keeps them)"));
  if (lines_ > 0)
    lines.push_back(WithHint(
        "tessarow: " + Grouped(lineSheets_) + of +
            (axis == BlockAxis::kRows
                 ? Plural(lines_, "non-blank pixel row", "non-blank pixel rows") + " below their blocks"
                 : Plural(lines_, "non-blank pixel column", "non-blank pixel columns") + " right of their blocks"),
        "(--keep-tail or --lossless keeps them)"));
  return lines;
}
