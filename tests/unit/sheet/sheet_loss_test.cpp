// What the reorder drops from a sheet, and the summary of a run's losses.
#include <gtest/gtest.h>

#include "sheet/run_config.h"
#include "sheet/sheet_loss.h"
#include "test_support.h"

namespace {

TEST(CountLoss, CountsWhatTheMaskRuleAndTheTailDrop) {
  frameHeight = 2;
  // Two rows below one block of four 2-pixel rows: 10 rows in all.
  olc::Sprite sheet = testing_support::PatternSheet(3, 10);
  sheet.SetPixel(0, 0, olc::Pixel(1, 2, 3, 128));                    // partly transparent, in the block
  sheet.SetPixel(1, 7, olc::Pixel(1, 2, 3, 0));                      // fully transparent: nothing lost
  sheet.SetPixel(2, 8, olc::Pixel(1, 2, 3, 200));                    // partly transparent, in the tail
  for (int32_t x = 0; x < 3; ++x) sheet.SetPixel(x, 9, olc::BLANK);  // a blank tail row
  struct Case {
    bool copyAlpha, keepTail;
    uint64_t pixels;
    int32_t tailStart, tailRows;
  } cases[] = {
      {false, false, 1, 8, 1},  // row 8 holds pixels, row 9 is blank
      {false, true, 2, 10, 0},
      {true, false, 0, 8, 1},
      {true, true, 0, 10, 0},
  };
  for (const Case& c : cases) {
    const SheetLoss loss = CountLoss(sheet, RunGeometry(BlockAxis::kRows), c.copyAlpha, c.keepTail);
    EXPECT_EQ(loss.pixels, c.pixels) << c.copyAlpha << c.keepTail;
    EXPECT_EQ(loss.tailStart, c.tailStart) << c.copyAlpha << c.keepTail;
    EXPECT_EQ(loss.tailLines, c.tailRows) << c.copyAlpha << c.keepTail;
  }
}

TEST(LossTexts, NameWhatKeepsEachLoss) {
  EXPECT_EQ(LossTexts({1, 8, 1}, 10, BlockAxis::kRows),
            (std::vector<std::string>{"rows 8-9 are not in a whole block and left blank (--keep-tail copies them)",
                                      "1 partly transparent pixel is dropped (--copy-alpha keeps them)"}));
  EXPECT_EQ(LossTexts({2104512, 9, 1}, 10, BlockAxis::kRows),
            (std::vector<std::string>{"row 9 is not in a whole block and left blank (--keep-tail copies them)",
                                      "2,104,512 partly transparent pixels are dropped (--copy-alpha keeps them)"}));
  EXPECT_EQ(LossTexts({0, 10, 0}, 10, BlockAxis::kRows), std::vector<std::string>{});
}

TEST(LossSummary, OneLinePerKind) {
  LossSummary summary;
  EXPECT_EQ(summary.Lines(3, BlockAxis::kRows), std::vector<std::string>{});
  summary.Add({2104512, 1344, 0});
  summary.Add({0, 1280, 64});
  summary.Add({0, 1344, 0});
  const std::vector<std::string> lines = summary.Lines(100, BlockAxis::kRows);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "tessarow: 1 of 100 sheets lost 2,104,512 partly transparent pixels "
            "(--copy-alpha or --lossless keeps them)");
  EXPECT_EQ(lines[1],
            "tessarow: 1 of 100 sheets lost 64 non-blank pixel rows below their blocks "
            "(--keep-tail or --lossless keeps them)");
}

}  // namespace
