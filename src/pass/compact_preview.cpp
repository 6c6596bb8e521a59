/*
 * Finds the colour formats open to a compact output without drawing it. The row plan is turned
 * round into a list of sources for each output row, and the pixel each place would end up with
 * goes into a census.
 */
#include "pass/compact_preview.h"

#include <cstdint>
#include <vector>

#include "pass/row_plan.h"

std::string CompactFormatPreview(const olc::Sprite& sheet, ProfileSpace profile, bool copy_alpha,
                                 bool keep_tail) {
  // For every output row, the input rows drawn onto it, in drawing order.
  std::vector<std::vector<int32_t>> drawnFrom(size_t(sheet.height));
  for (const RowCopy& copy : PlanRowCopies(sheet.height, keep_tail))
    for (int32_t r = 0; r < copy.rows; ++r) drawnFrom[size_t(copy.to + r)].push_back(copy.from + r);

  ColourCensus census;
  for (int32_t y = 0; y < sheet.height; ++y)
    for (int32_t x = 0; x < sheet.width; ++x) {
      // A row that nothing is drawn onto is counted as blank pixels.
      olc::Pixel out = olc::BLANK;
      for (int32_t source : drawnFrom[size_t(y)]) {
        olc::Pixel in = sheet.GetPixel(x, source);
        // The last source that counts wins; without copy_alpha a pixel of alpha 254 leaves what
        // was there.
        if (copy_alpha || in.a == 255) out = in;
      }
      census.Add(out.word());
    }
  return DescribeCandidates(CandidateFormats(census, profile, sheet.pColData.size()));
}
