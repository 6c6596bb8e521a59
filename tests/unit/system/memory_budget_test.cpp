// Keeping the sheets in flight within the memory budget.
#include <gtest/gtest.h>

#include "system/memory_budget.h"

namespace {

TEST(SheetCost, CountsEveryCopyOfTheSheetAndItsFile) {
  struct Case {
    int width, height;
    uint64_t file;
    bool compact;
    uint64_t cost;
  } cases[] = {
      // the decoder's filtered rows (a filter byte a row) and pixels, or the sheet and
      // canvas, and the file
      {832, 1344, 100000, false, 2ull * 832 * 1344 * 4 + 1344 + 100000},
      // the compact writer holds a filtered copy and three trial copies more
      {832, 1344, 100000, true, 6ull * 832 * 1344 * 4 + 1344 + 100000},
      {16384, 16384, 0, false, 2ull * 16384 * 16384 * 4 + 16384},
      {0, 0, 10, false, 10},
      {-5, 7, 0, false, 7},  // a size that cannot be costs nothing but its rows' count
  };
  for (const Case& c : cases)
    EXPECT_EQ(SheetCost(c.width, c.height, c.file, c.compact), c.cost) << c.width << " x " << c.height;
}

TEST(MiBText, RoundsUp) {
  EXPECT_EQ(MiBText(0), "0 MiB");
  EXPECT_EQ(MiBText(1), "1 MiB");
  EXPECT_EQ(MiBText(kMiB), "1 MiB");
  EXPECT_EQ(MiBText(kMiB + 1), "2 MiB");
}

TEST(MemoryBudget, SheetsFitBesideThoseInFlightOrRunAlone) {
  MemoryBudget budget(100);
  ASSERT_TRUE(budget.TryTake(60));
  EXPECT_FALSE(budget.TryTake(50));  // does not fit beside the first
  EXPECT_TRUE(budget.TryTake(40));   // fits exactly
  budget.Give(60);
  budget.Give(40);
  EXPECT_TRUE(budget.TryTake(500));  // over the whole budget, but nothing else in flight
  EXPECT_FALSE(budget.TryTake(1));
  budget.Give(500);
  EXPECT_TRUE(budget.TryTake(1));
}

}  // namespace
