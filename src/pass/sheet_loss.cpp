/*
 * Measures what one sheet loses, words it, and adds the counts up over a run. CountLoss splits the
 * sheet at DrawnRows: above that row it counts pixels, below it rows. LossTexts and LossSummary
 * both work from the resulting SheetLoss and leave out a kind whose count is zero.
 */
#include "pass/sheet_loss.h"

#include "pass/row_plan.h"
#include "pass/text_fit.h"

namespace {

std::string Rows(int32_t from, int32_t to) {
  return from == to ? "row " + std::to_string(from) + " is"
                    : "rows " + std::to_string(from) + "-" + std::to_string(to) + " are";
}

}  // namespace

SheetLoss CountLoss(const olc::Sprite& sheet, bool copy_alpha, bool keep_tail) {
  SheetLoss loss;
  const int32_t drawn = DrawnRows(sheet.height, keep_tail);
  const size_t width = size_t(sheet.width);
  if (!copy_alpha)
    for (size_t p = 0, end = size_t(drawn) * width; p < end; ++p)
      loss.pixels += sheet.pColData[p].a != 0 && sheet.pColData[p].a != 255;
  loss.tailStart = drawn;
  // Partly transparent pixels down here count only through their row, so no loss is reported under
  // both kinds.
  for (int32_t y = drawn; y < sheet.height; ++y) {
    const olc::Pixel* row = sheet.pColData.data() + size_t(y) * width;
    for (size_t x = 0; x < width; ++x)
      if (row[x].a != 0) {
        ++loss.tailRows;
        break;
      }
  }
  return loss;
}

// The rows named run to the sheet's end, though tailRows counts only those with something visible:
// tailStart 256 and height 300 give "rows 256-299 are" even if one row holds a pixel.
std::vector<std::string> LossTexts(const SheetLoss& loss, int32_t height) {
  std::vector<std::string> texts;
  if (loss.tailRows > 0)
    texts.push_back(Rows(loss.tailStart, height - 1) +
                    " not in a whole block and left blank (--keep-tail copies them)");
  if (loss.pixels > 0)
    texts.push_back(Plural(loss.pixels, "partly transparent pixel is", "partly transparent pixels are") +
                    " dropped (--copy-alpha keeps them)");
  return texts;
}

void LossSummary::Add(const SheetLoss& loss) {
  // The comparison adds 1 or 0, so losses of 5, 0 and 7 pixels make 2 sheets and 12 pixels.
  pixelSheets_ += loss.pixels > 0;
  pixels_ += loss.pixels;
  rowSheets_ += loss.tailRows > 0;
  rows_ += uint64_t(loss.tailRows);
}

std::vector<std::string> LossSummary::Lines(size_t sheets) const {
  std::vector<std::string> lines;
  const std::string of = " of " + Plural(sheets, "sheet", "sheets") + " lost ";
  if (pixels_ > 0)
    lines.push_back(WithHint("tessarow: " + Grouped(pixelSheets_) + of +
                                 Plural(pixels_, "partly transparent pixel", "partly transparent pixels"),
                             "(--copy-alpha or --lossless keeps them)"));
  if (rows_ > 0)
    lines.push_back(WithHint("tessarow: " + Grouped(rowSheets_) + of +
                                 Plural(rows_, "non-blank pixel row", "non-blank pixel rows") + " below their blocks",
                             "(--keep-tail or --lossless keeps them)"));
  return lines;
}

