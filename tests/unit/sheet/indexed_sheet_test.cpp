// A sheet of indices made ready for the reorder: one blank index, and under the mask rule
// every see-through index folded into it, with the pixels the rule leaves unchanged.
#include <gtest/gtest.h>

#include <random>

#include "sheet/indexed_sheet.h"
#include "test_support.h"

namespace {

// Pixels use only indices 0 to used - 1, so palette entries from `used` on stay unreferenced;
// `used` must not be 0, as it is the divisor.
olc::IndexSprite RandomSheet(std::mt19937& random, const std::vector<olc::Pixel>& palette, int used) {
  olc::IndexSprite sheet(17, 9);
  std::copy(palette.begin(), palette.end(), sheet.palette.begin());
  for (uint8_t& index : sheet.indices) index = uint8_t(random() % unsigned(used));
  return sheet;
}

TEST(PrepareIndexedSheet, KeepsWhatTheDrawingShowsAndMakesOneBlankIndex) {
  std::mt19937 random(7);
  const olc::Pixel seeThrough(10, 20, 30, 0), halfRed(255, 0, 0, 128), red(255, 0, 0), black(0, 0, 0);
  struct Case {
    const char* what;
    std::vector<olc::Pixel> palette;
    int used;
  } cases[] = {
      {"see-through entries, none blank", {red, seeThrough, halfRed, black, seeThrough}, 5},
      {"a blank entry among see-through ones", {halfRed, red, olc::BLANK, seeThrough}, 4},
      {"opaque entries only, others unused", {red, black}, 2},
      {"an unused blank entry past the used ones", {red, black, olc::BLANK}, 2},
  };
  for (const Case& c : cases) {
    for (bool mask : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (mask ? ", mask rule" : ", every pixel"));
      // Kept apart because the call below changes its sheet in place.
      const olc::IndexSprite original = RandomSheet(random, c.palette, c.used);
      olc::IndexSprite sheet = original;
      ASSERT_TRUE(PrepareIndexedSheet(&sheet, mask));
      EXPECT_EQ(sheet.palette[sheet.blank], olc::BLANK);
      // Under the mask rule even entries no pixel uses must be opaque, the blank one aside.
      for (size_t i = 0; mask && i < 256; ++i) EXPECT_TRUE(i == sheet.blank || sheet.palette[i].a == 255) << i;
      for (size_t i = 0; i < sheet.indices.size(); ++i) {
        // Each index is looked up in its own sheet's palette, so renumbering passes as long as the
        // colour stays.
        const olc::Pixel was = original.palette[original.indices[i]], is = sheet.palette[sheet.indices[i]];
        // For example, halfRed with alpha 128 must survive unchanged when mask is false, but must
        // land on the blank index when it is true.
        if (!mask || was.a == 255) EXPECT_EQ(is, was) << i;
        // The rule never draws it: one index, the blank one.
        else EXPECT_EQ(sheet.indices[i], sheet.blank) << i;
      }
    }
  }
}

TEST(PrepareIndexedSheet, RefusesASheetWithNoIndexLeftForTheBlank) {
  olc::IndexSprite sheet(16, 16);
  // The 16 x 16 pixels use each of the 256 indices once, with distinct opaque colours, so neither
  // folding nor merging equal entries can free one.
  for (size_t i = 0; i < 256; ++i) {
    sheet.indices[i] = uint8_t(i);
    sheet.palette[i] = olc::Pixel(uint8_t(i), 0, 0);
  }
  const olc::IndexSprite original = sheet;
  for (bool mask : {true, false}) {
    EXPECT_FALSE(PrepareIndexedSheet(&sheet, mask));
    // A refusal must leave the sheet untouched; the second round also reuses it.
    EXPECT_EQ(sheet.indices, original.indices);
    EXPECT_EQ(sheet.palette, original.palette);
  }
}

}  // namespace
