#include "sheet/indexed_sheet.h"

#include <array>
#include <optional>

namespace {

std::array<bool, 256> UsedIndices(const olc::IndexSprite& sheet) {
  std::array<bool, 256> used{};
  for (uint8_t index : sheet.indices) used[index] = true;
  return used;
}

template <typename Wanted>
std::optional<uint8_t> FirstIndex(Wanted wanted) {
  for (size_t i = 0; i < 256; ++i)
    if (wanted(i)) return uint8_t(i);
  return std::nullopt;
}

}  // namespace

bool PrepareIndexedSheet(olc::IndexSprite* sheet, bool mask_rule) {
  const std::array<bool, 256> used = UsedIndices(*sheet);
  const auto& palette = sheet->palette;
  std::optional<uint8_t> blank = FirstIndex([&](size_t i) { return palette[i] == olc::BLANK; });
  if (!blank && mask_rule) blank = FirstIndex([&](size_t i) { return used[i] && palette[i].a != 255; });
  if (!blank) blank = FirstIndex([&](size_t i) { return !used[i]; });
  if (!blank) return false;
  sheet->blank = *blank;
  sheet->palette[*blank] = olc::BLANK;
  if (!mask_rule) return true;
  std::array<uint8_t, 256> mapped;
  bool remaps = false;
  for (size_t i = 0; i < 256; ++i) {
    mapped[i] = sheet->palette[i].a == 255 ? uint8_t(i) : *blank;
    remaps = remaps || (used[i] && mapped[i] != i);
  }
  if (remaps)
    for (uint8_t& index : sheet->indices) index = mapped[index];
  return true;
}

std::unique_ptr<olc::IndexSprite> IndexedCanvas(const olc::IndexSprite& sheet, olc::vi2d size) {
  auto canvas = std::make_unique<olc::IndexSprite>(size.x, size.y);
  canvas->palette = sheet.palette;
  canvas->blank = sheet.blank;
  return canvas;
}
