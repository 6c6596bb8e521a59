// --sheet-size: in a pack that mixes sizes, the images of another pixel size are no sheets
// of the run: a walk skips them, a named one is an error, --check names each.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kOrder;
using testing_support::ListFolder;
using testing_support::PatternSheet;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::Reordered;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WritePng;

// pack/ holds two sheets of 16 x 32 pixels, an oversize one (as LPC's weapons beside its
// characters) and an icon lower than one block.
void WritePack(const fs::path& dir) {
  fs::create_directories(dir / "pack" / "weapons");
  WritePng(dir / "pack" / "body.png", PatternSheet(16, 32));
  WritePng(dir / "pack" / "hair.png", PatternSheet(16, 32));
  WritePng(dir / "pack" / "weapons" / "spear.png", PatternSheet(24, 48));
  WritePng(dir / "pack" / "icon.png", PatternSheet(8, 8));
}

TEST(SheetSize, AWalkSkipsImagesOfAnotherSizeWithOneLine) {
  TempDir dir;
  WritePack(dir.path());
  RunResult run = RunTool(dir.path(), {"-r", "--sheet-size", "16x32", "-o", "out", kOrder, "4x4", "pack"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "tessarow: skipped 1 image lower than one block of 4-pixel rows, e.g. 'pack/icon.png'; -v lists them\n"
            "tessarow: skipped 1 image of another size than --sheet-size 16x32, e.g. 'pack/weapons/spear.png'; "
            "-v lists them\n");
  EXPECT_EQ(ListFolder(dir / "out" / "pack"), (std::vector<std::string>{"body.png", "hair.png"}));
  EXPECT_EQ(ReadImage(dir / "out" / "pack" / "body.png"), Reordered(PatternSheet(16, 32)));

  run = RunTool(dir.path(), {"-r", "-v", "-n", "--sheet-size=16x32", kOrder, "4x4", "pack"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tessarow: skipped 'pack/weapons/spear.png': 24 x 48 pixels, not --sheet-size 16x32\n"),
            std::string::npos)
      << run.err;
}

TEST(SheetSize, ANamedSheetOfAnotherSizeIsAnError) {
  for (const bool dryRun : {false, true}) {
    TempDir dir;
    WritePack(dir.path());
    const std::string spear = ReadBytes(dir / "pack" / "weapons" / "spear.png");
    std::vector<std::string> args = {"--sheet-size", "16x32", kOrder, "4x4", "pack/weapons/spear.png", "pack/body.png"};
    if (dryRun) args.insert(args.begin(), "-n");
    RunResult run = RunTool(dir.path(), args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
              "tessarow: 'pack/weapons/spear.png' is 24 x 48 pixels, not the --sheet-size 16x32; not written\n");
    EXPECT_EQ(ReadBytes(dir / "pack" / "weapons" / "spear.png"), spear);
    EXPECT_EQ(ReadImage(dir / "pack" / "body.png"), dryRun ? PatternSheet(16, 32) : Reordered(PatternSheet(16, 32)));
  }
}

TEST(SheetSize, CheckNamesEachWithItsSize) {
  TempDir dir;
  WritePack(dir.path());
  RunResult run = RunTool(dir.path(), {"--check", "-r", "--sheet-size", "16x32", kOrder, "4x4", "pack"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarow: check: 'pack/weapons/spear.png' is 24 x 48 pixels, not --sheet-size 16x32\n"
            "tessarow: check: 2 of 3 sheets fit 4x4 frames; 1 does not\n"
            "tessarow: skipped 1 image lower than one block of 4-pixel rows, e.g. 'pack/icon.png'; -v lists them\n");
  // Without it the spear fits 4x4 frames as well as the others.
  EXPECT_EQ(RunTool(dir.path(), {"--check", "-r", kOrder, "4x4", "pack"}).status, 0);
}

}  // namespace
