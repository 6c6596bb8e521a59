// Keeping the sheets in flight within the memory budget.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pass/memory_budget.h"

namespace {

TEST(SheetCost, CountsEveryCopyOfTheSheetAndItsFile) {
  struct Case {
    int width, height;
    uint64_t file;
    bool compact;
    uint64_t cost;
  } cases[] = {
      // sheet, canvas and the filtered copy (a filter byte a row), and the file
      {832, 1344, 100000, false, 3ull * 832 * 1344 * 4 + 1344 + 100000},
      // the compact writer's trials hold three copies more
      {832, 1344, 100000, true, 6ull * 832 * 1344 * 4 + 1344 + 100000},
      {16384, 16384, 0, false, 3ull * 16384 * 16384 * 4 + 16384},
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

// Sheets take their turn in order: a later sheet that would fit waits for an earlier one
// that does not fit yet.
TEST(MemoryBudget, SheetsStartInOrderAsTheirCostsFit) {
  MemoryBudget budget(100);
  ASSERT_TRUE(budget.Take(0, 60));
  std::atomic<int> started{0};
  std::thread second([&] {
    EXPECT_TRUE(budget.Take(1, 50));
    ++started;
  });
  std::thread third([&] {
    EXPECT_TRUE(budget.Take(2, 10));
    ++started;
  });
  // Neither can start: sheet 1 does not fit beside sheet 0, sheet 2 waits for its turn.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(started.load(), 0);
  budget.Give(60);
  second.join();
  third.join();
  EXPECT_EQ(started.load(), 2);
}

TEST(MemoryBudget, ASheetOverTheWholeBudgetRunsAlone) {
  MemoryBudget budget(100);
  ASSERT_TRUE(budget.Take(0, 500));  // nothing else in flight: it may start
  std::thread next([&] { EXPECT_TRUE(budget.Take(1, 1)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  budget.Give(500);
  next.join();
}

TEST(MemoryBudget, PassedSheetsAndStopLetTheOthersGo) {
  MemoryBudget budget(100);
  budget.Pass(0);  // needs nothing
  ASSERT_TRUE(budget.Take(1, 100));
  std::thread waiting([&] { EXPECT_FALSE(budget.Take(2, 1)); });
  budget.Stop();
  waiting.join();
  EXPECT_FALSE(budget.Take(3, 0));
}

}  // namespace
