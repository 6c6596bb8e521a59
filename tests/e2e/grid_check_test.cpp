// --check: every sheet read, nothing written, one line for each that does not fit the grid.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ListFolder;
using testing_support::PatternSheet;
using testing_support::ReadBytes;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WritePng;

TEST(GridCheck, NamesEachMisfitAndWritesNothing) {
  TempDir dir;
  WritePng(dir / "fits.png", PatternSheet(12, 32));      // two blocks of 4x4 frames
  WritePng(dir / "tail.png", PatternSheet(8, 20));       // a block and a whole frame row
  WritePng(dir / "low.png", PatternSheet(8, 12));        // no whole block
  WritePng(dir / "narrow.png", PatternSheet(10, 16));    // two and a half frames wide
  WritePng(dir / "ragged.png", PatternSheet(8, 18));     // half a frame row at the bottom
  WritePng(dir / "everything.png", PatternSheet(3, 7));  // all three at once
  testing_support::WriteBytes(dir / "bad.png", "not an image");
  const std::vector<std::string> before = ListFolder(dir.path());
  const std::string bytes = ReadBytes(dir / "low.png");

  // -o naming the inputs' own folder is not refused: nothing is written.
  RunResult run = RunTool(dir.path(), {"--check", "-o", ".", "SWNE", "4x4", "fits.png", "tail.png", "low.png",
                                       "narrow.png", "ragged.png", "everything.png", "bad.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err,
            "tessarow: check: 'low.png' (8 x 12) does not fit 4x4 frames: 12 pixels high, "
            "less than one block of four 4-pixel rows\n"
            "tessarow: check: 'narrow.png' (10 x 16) does not fit 4x4 frames: 10 pixels wide, "
            "not a whole number of 4-pixel frames\n"
            "tessarow: check: 'ragged.png' (8 x 18) does not fit 4x4 frames: 18 pixels high, "
            "not a whole number of 4-pixel frame rows\n"
            "tessarow: check: 'everything.png' (3 x 7) does not fit 4x4 frames: 7 pixels "
            "high, less than one block of four 4-pixel rows; 3 pixels wide, not a whole "
            "number of 4-pixel frames; 7 pixels high, not a whole number of 4-pixel frame "
            "rows\n"
            "tessarow: cannot read 'bad.png': not a readable image\n"
            "tessarow: check: 2 of 7 sheets fit 4x4 frames; 4 do not; 1 cannot be read\n");
  EXPECT_EQ(ListFolder(dir.path()), before);
  EXPECT_EQ(ReadBytes(dir / "low.png"), bytes);
}

TEST(GridCheck, WalksFoldersAndPassesWhenAllFit) {
  TempDir dir;
  fs::create_directories(dir / "art" / "npc");
  WritePng(dir / "art" / "hero.png", PatternSheet(8, 16));
  WritePng(dir / "art" / "npc" / "guard.png", PatternSheet(4, 36));
  RunResult run = RunTool(dir.path(), {"--check", "-q", "-r", "NESW", "4x4", "art"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "tessarow: check: 2 sheets fit 4x4 frames\n");

  WritePng(dir / "art" / "npc" / "guard.png", PatternSheet(6, 36));
  run = RunTool(dir.path(), {"--check", "-r", "NESW", "4x4", "art"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarow: check: 'art/npc/guard.png' (6 x 36) does not fit 4x4 frames: 6 pixels "
            "wide, not a whole number of 4-pixel frames\n"
            "tessarow: check: 1 of 2 sheets fits 4x4 frames; 1 does not\n");
  EXPECT_EQ(ListFolder(dir / "art"), (std::vector<std::string>{"hero.png", "npc"}));

  // An image the walk skips, lower than one block, is neither a sheet that fits nor one
  // that cannot be read.
  WritePng(dir / "art" / "npc" / "guard.png", PatternSheet(4, 36));
  WritePng(dir / "art" / "icon.png", PatternSheet(4, 8));
  run = RunTool(dir.path(), {"--check", "-r", "NESW", "4x4", "art"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "tessarow: check: 2 sheets fit 4x4 frames\n"
            "tessarow: skipped 1 image lower than one block of 4-pixel rows, e.g. 'art/icon.png'; -v lists them\n");
}

}  // namespace
