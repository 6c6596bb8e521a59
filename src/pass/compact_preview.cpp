#include "pass/compact_preview.h"

#include <cstdint>
#include <vector>

#include "cli/run_config.h"
#include "pass/example.h"

std::string CompactFormatPreview(const olc::Sprite& sheet, ProfileSpace profile) {
  // For every output row, the input rows drawn onto it, in drawing order.
  std::vector<std::vector<int32_t>> drawnFrom(size_t(sheet.height));
  const int32_t blocks = WholeBlocks(sheet.height), tail = blocks * frameHeight * 4;
  for (int32_t b = 0; b < blocks; ++b)
    for (int32_t c = 0; c < 4; ++c)
      for (int32_t r = 0; r < frameHeight; ++r) {
        int32_t source = b * frameHeight * 4 + c * frameHeight + r;
        drawnFrom[size_t(source + rowOffsets[c] * frameHeight)].push_back(source);
      }
  for (int32_t y = tail; keepTail && y < sheet.height; ++y) drawnFrom[size_t(y)].push_back(y);

  ColourCensus census;
  for (int32_t y = 0; y < sheet.height; ++y)
    for (int32_t x = 0; x < sheet.width; ++x) {
      olc::Pixel out = olc::BLANK;
      for (int32_t source : drawnFrom[size_t(y)]) {
        olc::Pixel in = sheet.GetPixel(x, source);
        if (copyAlpha || in.a == 255) out = in;
      }
      census.Add(out.word());
    }
  return DescribeCandidates(CandidateFormats(census, profile, sheet.pColData.size()));
}
