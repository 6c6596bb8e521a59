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
  auto& palette = sheet->palette;
  // Under the mask rule any see-through index will do, used or not: the rule draws none
  // of them. Only where none will is the sheet looked through for an index it leaves free.
  std::optional<uint8_t> blank = FirstIndex([&](size_t i) { return palette[i] == olc::BLANK; });
  if (!blank && mask_rule) blank = FirstIndex([&](size_t i) { return palette[i].a != 255; });
  if (!blank) {
    const std::array<bool, 256> used = UsedIndices(*sheet);
    blank = FirstIndex([&](size_t i) { return !used[i]; });
  }
  if (!blank) return false;
  sheet->blank = *blank;
  palette[*blank] = olc::BLANK;
  if (!mask_rule) return true;
  std::array<uint8_t, 256> mapped;
  bool remaps = false;
  for (size_t i = 0; i < 256; ++i) {
    mapped[i] = palette[i].a == 255 ? uint8_t(i) : *blank;
    remaps = remaps || mapped[i] != i;
  }
  if (remaps)
    for (uint8_t& index : sheet->indices) index = mapped[index];
  // No pixel holds the other see-through indices now. Made opaque, they leave the blank
  // the only index the rule skips, which the engine draws with plain copies.
  for (size_t i = 0; i < 256; ++i)
    if (i != *blank && palette[i].a != 255) palette[i] = olc::BLACK;
  return true;
}
