#include <gtest/gtest.h>

#include "cli/option_values.h"
#include "sheet/run_config.h"

namespace {

TEST(ReadDirections, StoresEachLettersOffsetFromItsSlot) {
  RunOptions options;
  struct Case {
    const char* directions;
    std::array<int32_t, 4> offsets;
  } cases[] = {
      {"NESW", {0, 0, 0, 0}},    {"SWNE", {2, 2, -2, -2}},
      {"WNES", {3, -1, -1, -1}}, {"NNNN", {0, -1, -2, -3}},  // repeats are allowed
      {"NNSS", {0, -1, 0, -1}},
  };
  for (const Case& c : cases) {
    std::string err;
    ASSERT_TRUE(ReadDirections(c.directions, options.outputOrder, &err)) << c.directions;
    EXPECT_EQ(rowOffsets, c.offsets) << c.directions;
  }
}

TEST(ReadDirections, SendsEachLetterToItsSlotInTheOutputOrder) {
  RunOptions options;
  struct Case {
    const char* to;
    const char* directions;
    std::array<int32_t, 4> offsets;
  } cases[] = {
      {"SWEN", "NWSE", {3, 0, -2, -1}},  // LPC to RPG Maker: N to slot 3, W to 1, S to 0, E to 2
      {"SWEN", "SWEN", {0, 0, 0, 0}},
      {"WSEN", "NESW", {3, 1, -1, -3}},
      {"ENWS", "NNNN", {1, 0, -1, -2}},  // N is slot 1
  };
  for (const Case& c : cases) {
    std::string err;
    ASSERT_TRUE(ReadOutputOrder(c.to, &options, &err)) << c.to;
    ASSERT_TRUE(ReadDirections(c.directions, options.outputOrder, &err)) << c.directions;
    EXPECT_EQ(rowOffsets, c.offsets) << c.to << " " << c.directions;
  }
  options.outputOrder = "NESW";
}

TEST(ReadOutputOrder, TakesEachLetterOnce) {
  RunOptions options;
  struct Case {
    std::string order, shown;
  };
  const Case bad[] = {{"NNSW", "NNSW"}, {"NESN", "NESN"}, {"NES", "NES"},   {"NESWN", "NESWN"},
                      {"", ""},         {"nesw", "nesw"}, {"NEXW", "NEXW"}, {std::string("NE\0W", 4), "NE\\x00W"}};
  for (const Case& c : bad) {
    std::string err;
    EXPECT_FALSE(ReadOutputOrder(c.order, &options, &err)) << c.shown;
    EXPECT_EQ(options.outputOrder, "NESW") << c.shown;
    EXPECT_NE(err.find("'" + c.shown + "' for --to"), std::string::npos) << err;
  }
}

TEST(ReadDirections, RefusesAnythingButFourUpperCaseLetters) {
  RunOptions options;
  const std::string bad[] = {
      "nesw",                   // lower case
      "NES",                    // too short
      "NESWN",                  // too long
      "",                       // empty
      "NEXW",                   // not a direction
      std::string("NE\0W", 4),  // a NUL byte
  };
  rowOffsets = {1, 1, 1, 1};
  for (const std::string& directions : bad) {
    std::string err;
    EXPECT_FALSE(ReadDirections(directions, options.outputOrder, &err)) << directions;
    EXPECT_NE(err.find("direction string"), std::string::npos) << err;
    EXPECT_EQ(rowOffsets, (std::array<int32_t, 4>{1, 1, 1, 1})) << directions;
  }
}

TEST(ReadFrameSize, ReadsEachPartLikeTheStandardConversion) {
  struct Case {
    const char* size;
    int32_t width, height;
  } cases[] = {
      {"16x24", 16, 24},
      {"16x+24", 16, 24},
      {"16x24x9", 16, 24},  // the height is read from "24x9"
      {"0x20", 0, 20},      // the first x splits
      {" 8x 12", 8, 12},    // leading white space
      {"-5x7", -5, 7},      // the width takes no part in the reorder
      {"3px16abc", 3, 16},  // trailing text ignored
      {"2147483647x2147483647", 2147483647, 2147483647},
  };
  for (const Case& c : cases) {
    std::string err;
    ASSERT_TRUE(ReadFrameSize(c.size, &err)) << c.size << ": " << err;
    EXPECT_EQ(frameWidth, c.width) << c.size;
    EXPECT_EQ(frameHeight, c.height) << c.size;
  }
}

TEST(ReadFrameSize, RefusesUnreadableSizesAndHeightsBelowOne) {
  const char* bad[] = {
      "16X24",           // capital X
      "x24",             // no width
      "16x",             // no height
      "1624",            // no x at all
      "16x-",            // a sign without digits
      "2147483648x16",   // width out of 32-bit range
      "16x99999999999",  // height out of range
      "16x0",            // no block can be formed
      "16x-4",
  };
  for (const char* size : bad) {
    std::string err;
    EXPECT_FALSE(ReadFrameSize(size, &err)) << size;
    EXPECT_NE(err.find(size), std::string::npos) << err;
  }
}

TEST(ReadJobCount, TakesWholeNumbersFromOneInDigitsOnly) {
  RunOptions options;
  struct Case {
    const char* jobs;
    bool valid;
    unsigned count;
  } cases[] = {
      {"1", true, 1},   {"64", true, 64},  {"007", true, 7},         {"999999999", true, 999999999},
      {"0", false, 0},  {"", false, 0},    {"-1", false, 0},         {"+2", false, 0},  // a sign is not a digit
      {" 3", false, 0},                                                                 // nor is white space
      {"3x", false, 0}, {"1e3", false, 0}, {"1234567890", false, 0},  // more threads than any machine runs
  };
  for (const Case& c : cases) {
    options.jobCount = 5;
    std::string err;
    EXPECT_EQ(ReadJobCount(c.jobs, &options, &err), c.valid) << c.jobs;
    EXPECT_EQ(options.jobCount, c.valid ? c.count : 5u) << c.jobs;
    if (!c.valid) {
      EXPECT_EQ(err, "job count '" + std::string(c.jobs) + "' must be a whole number of at least 1");
    }
  }
}

}  // namespace
