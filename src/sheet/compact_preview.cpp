/*
 * Feeds the pixels of the output, composed one at a time by DrawnPixels, into a colour census,
 * from which the candidate formats are derived and described.
 */
#include "sheet/compact_preview.h"

#include <cstdint>

#include "sheet/drawn_pixels.h"

std::string CompactFormatPreview(const olc::Sprite& sheet, ProfileSpace profile, const SheetGeometry& geometry,
                                 bool copy_alpha, bool keep_tail) {
  const DrawnPixels drawn(sheet, geometry, copy_alpha, keep_tail);
  ColourCensus census;
  for (int32_t y = 0; y < sheet.height; ++y)
    for (int32_t x = 0; x < sheet.width; ++x) census.Add(drawn.At(x, y).word());
  return DescribeCandidates(CandidateFormats(census, profile, sheet.pColData.size()));
}
