#include "sheet/compact_preview.h"

#include <cstdint>
#include <vector>

#include "sheet/block_plan.h"

std::string CompactFormatPreview(const olc::Sprite& sheet, ProfileSpace profile, const SheetGeometry& geometry,
                                 bool copy_alpha, bool keep_tail) {
  const BlockAxis axis = geometry.axis;
  // For every output line, the input lines drawn onto it, in drawing order.
  const olc::vi2d size{sheet.width, sheet.height};
  std::vector<std::vector<int32_t>> drawnFrom(size_t(LinesOf(size, axis)));
  for (const LineCopy& copy : PlanCopies(size, geometry, keep_tail))
    for (int32_t r = 0; r < copy.lines; ++r) drawnFrom[size_t(copy.to + r)].push_back(copy.from + r);

  ColourCensus census;
  for (int32_t y = 0; y < sheet.height; ++y)
    for (int32_t x = 0; x < sheet.width; ++x) {
      const int32_t line = axis == BlockAxis::kRows ? y : x, along = axis == BlockAxis::kRows ? x : y;
      olc::Pixel out = olc::BLANK;
      for (int32_t source : drawnFrom[size_t(line)]) {
        const olc::vi2d from = PixelOnLine(axis, source, along);
        olc::Pixel in = sheet.GetPixel(from.x, from.y);
        if (copy_alpha || in.a == 255) out = in;
      }
      census.Add(out.word());
    }
  return DescribeCandidates(CandidateFormats(census, profile, sheet.pColData.size()));
}
