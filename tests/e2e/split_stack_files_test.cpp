// The files --split and --stack make take their names from the pack and the run, not from
// the user: they are never written through a link, over another tool's data file, over an
// input or over one another, and a refusal is decided before anything is written.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Blank;
using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WritePng;

constexpr char kForeignJson[] = "{\"meta\":{\"app\":\"TexturePacker\"}}\n";

// Two blocks of 4 x 4 frames, four frames along; opaque, so that nothing is lost.
olc::Sprite Sheet(unsigned seed) {
  olc::Sprite sheet = Blank(16, 32);
  std::mt19937 random(seed);
  for (olc::Pixel& p : sheet.pColData) p = olc::Pixel(uint8_t(random()), uint8_t(random()), uint8_t(random()), 255);
  return sheet;
}

std::string OneLine(std::string text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

// A pack (pack/) beside a folder of the user's own (home/); each case plants something in
// the pack, runs the tool, and holds what the pack planted and the user's files unchanged
// and no strip written beside walk.png.
TEST(SplitStackFiles, SplitRefusesStripsItMayNotWrite) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;
    std::vector<std::string> args;
    const char* said;
    const char* strips;  // where the strips would go, relative to the test folder
  } cases[] = {
      {"a link to a file of the user's",
       [](const fs::path& d) { fs::create_symlink("../home/bashrc", d / "pack/walk_block1_south.png"); },
       {"--split", "NESW", "4x4", "pack/walk.png"},
       "not writing 'pack/walk_block1_south.png' (a strip of 'pack/walk.png'): it is a symbolic link",
       "pack"},
      {"a dangling link",
       [](const fs::path& d) { fs::create_symlink("../home/newfile", d / "pack/walk_block2_east.png"); },
       {"--split", "NESW", "4x4", "pack/walk.png"},
       "'pack/walk_block2_east.png' (a strip of 'pack/walk.png'): it is a symbolic link",
       "pack"},
      {"a link, in a walk of the pack",
       [](const fs::path& d) { fs::create_symlink("../home/bashrc", d / "pack/walk_block1_north.png"); },
       {"-r", "--exclude", "walk_*", "--split", "NESW", "4x4", "pack"},
       "it is a symbolic link",
       "pack"},
      {"a link in the -o folder",
       [](const fs::path& d) {
         fs::create_directories(d / "out/pack");
         fs::create_symlink("../../home/bashrc", d / "out/pack/walk_block1_west.png");
       },
       {"-o", "out", "--split", "NESW", "4x4", "pack/walk.png"},
       "'out/pack/walk_block1_west.png' (a strip of 'pack/walk.png'): it is a symbolic link",
       "out/pack"},
      {"a folder",
       [](const fs::path& d) { fs::create_directories(d / "pack/walk_block2_west.png"); },
       {"--split", "NESW", "4x4", "pack/walk.png"},
       "'pack/walk_block2_west.png' (a strip of 'pack/walk.png'): it is a folder",
       "pack"},
      {"another tool's data file",
       [](const fs::path& d) { WriteBytes(d / "pack/walk_block1_north.json", kForeignJson); },
       {"--split", "--data", "NESW", "4x4", "pack/walk.png"},
       "its --data file 'pack/walk_block1_north.json' was not written by tessarow, and is kept",
       "pack"},
      {"another tool's data file, in a dry run",
       [](const fs::path& d) { WriteBytes(d / "pack/walk_block1_north.json", kForeignJson); },
       {"-n", "--split", "--data", "NESW", "4x4", "pack/walk.png"},
       "its --data file 'pack/walk_block1_north.json' was not written by tessarow, and is kept",
       "pack"},
      {"a link at a data file",
       [](const fs::path& d) { fs::create_symlink("../home/bashrc", d / "pack/walk_block2_south.json"); },
       {"--split", "--data", "NESW", "4x4", "pack/walk.png"},
       "its --data file 'pack/walk_block2_south.json' is a symbolic link",
       "pack"},
      {"a tail named like a block's row",
       [](const fs::path&) {},
       {"--split", "--data", "--keep-tail", "--blocks", "a,b,a_north", "NESW", "4x4", "pack/walk.png"},
       "not writing 'pack/walk_a_north.png' (a strip of 'pack/walk.png'): two of its strips would have this name",
       "pack"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir / "pack");
    fs::create_directories(dir / "home");
    WriteBytes(dir / "home/bashrc", "SECRET\n");
    // Five frame lines: the last, below the blocks, is a tail with --keep-tail.
    olc::Sprite sheet = Blank(16, 36);
    const olc::Sprite blocks = Sheet(1);
    std::copy(blocks.pColData.begin(), blocks.pColData.end(), sheet.pColData.begin());
    WritePng(dir / "pack/walk.png", sheet);
    c.plant(dir.path());
    const std::vector<std::string> planted = ListFolder(dir / c.strips);
    const RunResult run = RunTool(dir.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.what << run.err;
    EXPECT_NE(OneLine(run.err).find(c.said), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(ListFolder(dir / "home"), std::vector<std::string>{"bashrc"}) << c.what;
    EXPECT_EQ(ReadBytes(dir / "home/bashrc"), "SECRET\n") << c.what;
    EXPECT_EQ(ListFolder(dir / c.strips), planted) << c.what;
    EXPECT_EQ(ReadImage(dir / "pack/walk.png"), sheet) << c.what;
  }
}

// Two sheets of a run whose strips would share a name: the one that comes second is not
// split, and says so; the first one's strips stay its own.
TEST(SplitStackFiles, SplitRefusesStripsTwoSheetsWouldShare) {
  TempDir dir;
  WritePng(dir / "x.png", Sheet(1));
  WritePng(dir / "x_a.png", Sheet(2));
  const RunResult run =
      RunTool(dir.path(), {"-o", "out", "-j", "1", "--split", "--blocks", "a_b,b", "NESW", "4x4", "x.png", "x_a.png"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(
      OneLine(run.err).find("not writing 'out/x_a_b_north.png' (a strip of 'x_a.png'): it is a strip of 'x.png' too"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(ListFolder(dir / "out"),
            (std::vector<std::string>{"x_a_b_east.png", "x_a_b_north.png", "x_a_b_south.png", "x_a_b_west.png",
                                      "x_b_east.png", "x_b_north.png", "x_b_south.png", "x_b_west.png"}));
  olc::Sprite north = Blank(16, 4);
  const olc::Sprite sheet = Sheet(1);
  std::copy(sheet.pColData.begin(), sheet.pColData.begin() + 64, north.pColData.begin());
  EXPECT_EQ(ReadImage(dir / "out/x_a_b_north.png"), north);
}

// In place, a strip that replaces a file no input names is said, as for a sheet, and in
// the dry run too.
TEST(SplitStackFiles, SplitSaysWhatItReplaces) {
  TempDir dir;
  WritePng(dir / "walk.png", Sheet(1));
  WritePng(dir / "walk_block2_north.png", Sheet(2));
  RunResult run = RunTool(dir.path(), {"-n", "--split", "NESW", "4x4", "walk.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(OneLine(run.err).find("replaces 'walk_block2_north.png', which is not one of the inputs"),
            std::string::npos)
      << run.err;
  run = RunTool(dir.path(), {"--split", "NESW", "4x4", "walk.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(OneLine(run.err).find("warning: replaced 'walk_block2_north.png', which is not one of the inputs"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadImage(dir / "walk_block2_north.png").height, 4);
}

// --stack's output and its data file: a link there, another tool's JSON there or an input
// as the output stop the run before anything is written, in a dry run too.
TEST(SplitStackFiles, StackRefusesOutputsItMayNotWrite) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"a link at the data file",
       [](const fs::path& d) { fs::create_symlink("../home/bashrc", d / "pack/hero.json"); },
       {"--stack", "pack/hero.png", "--data", "NESW", "4x4", "pack/body.png", "pack/hair.png"},
       "cannot write 'pack/hero.png': its --data file 'pack/hero.json' is a symbolic link"},
      {"a link at the data file under -o",
       [](const fs::path& d) { fs::create_symlink("../../home/bashrc", d / "pack/out/hero.json"); },
       {"-o", "pack/out", "--stack", "hero.png", "--data", "NESW", "4x4", "pack/body.png", "pack/hair.png"},
       "its --data file 'pack/out/hero.json' is a symbolic link"},
      {"a link at the output",
       [](const fs::path& d) { fs::create_symlink("../home/bashrc", d / "pack/hero.png"); },
       {"--stack", "pack/hero.png", "NESW", "4x4", "pack/body.png", "pack/hair.png"},
       "cannot write 'pack/hero.png': it is a symbolic link"},
      {"another tool's data file",
       [](const fs::path& d) { WriteBytes(d / "pack/out/hero.json", kForeignJson); },
       {"-o", "pack/out", "--stack", "hero.png", "--data", "NESW", "4x4", "pack/body.png", "pack/hair.png"},
       "its --data file 'pack/out/hero.json' was not written by tessarow, and is kept"},
      {"another tool's data file, in a dry run",
       [](const fs::path& d) { WriteBytes(d / "pack/out/hero.json", kForeignJson); },
       {"-n", "-o", "pack/out", "--stack", "hero.png", "--data", "NESW", "4x4", "pack/body.png", "pack/hair.png"},
       "its --data file 'pack/out/hero.json' was not written by tessarow, and is kept"},
      {"an input under -o",
       [](const fs::path&) {},
       {"-o", "pack", "--stack", "body.png", "NESW", "4x4", "pack/body.png", "pack/hair.png"},
       "cannot write 'pack/body.png' over the input 'pack/body.png'; give -o another folder"},
      {"an input in place",
       [](const fs::path&) {},
       {"--stack", "pack/hair.png", "NESW", "4x4", "pack/body.png", "pack/hair.png"},
       "cannot write 'pack/hair.png' over the input 'pack/hair.png'; give --stack another name"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir / "pack/out");
    fs::create_directories(dir / "home");
    WriteBytes(dir / "home/bashrc", "SECRET\n");
    WritePng(dir / "pack/body.png", Sheet(1));
    WritePng(dir / "pack/hair.png", Sheet(2));
    c.plant(dir.path());
    const std::vector<std::string> pack = ListFolder(dir / "pack"), out = ListFolder(dir / "pack/out");
    const RunResult run = RunTool(dir.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.what << run.err;
    EXPECT_NE(OneLine(run.err).find(c.said), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(ListFolder(dir / "home"), std::vector<std::string>{"bashrc"}) << c.what;
    EXPECT_EQ(ReadBytes(dir / "home/bashrc"), "SECRET\n") << c.what;
    EXPECT_EQ(ListFolder(dir / "pack"), pack) << c.what;
    EXPECT_EQ(ListFolder(dir / "pack/out"), out) << c.what;
    EXPECT_EQ(ReadImage(dir / "pack/body.png"), Sheet(1)) << c.what;
    EXPECT_EQ(ReadImage(dir / "pack/hair.png"), Sheet(2)) << c.what;
  }
}

// --split --data: layers of one size share their animations, strip by strip, as their
// sheets' data files do; a strip blank in one layer still has the others' frames.
TEST(SplitStackFiles, SplitDataSharesTheRunsAnimations) {
  TempDir dir;
  olc::Sprite low = Blank(32, 64), high = Blank(32, 64);
  const olc::Pixel red(255, 0, 0), green(0, 255, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) {
      if (x < 16) low.SetPixel(x, y, red);                    // north: frames 0-1
      high.SetPixel(x, y, green);                             // north: frames 0-3
      if (x >= 16 && x < 24) high.SetPixel(x, y + 8, green);  // east: frame 2 only
    }
  WritePng(dir / "la.png", low);
  WritePng(dir / "lb.png", high);
  const RunResult run = RunTool(dir.path(), {"-o", "out", "--data", "--split", "NESW", "8x8", "la.png", "lb.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* layer : {"la", "lb"}) {
    const std::string north = ReadBytes(dir / "out" / (std::string(layer) + "_block1_north.json"));
    const std::string east = ReadBytes(dir / "out" / (std::string(layer) + "_block1_east.json"));
    EXPECT_NE(north.find("\"block1_north\":[\"0\",\"1\",\"2\",\"3\"]"), std::string::npos) << layer << north;
    EXPECT_NE(east.find("\"block1_east\":[\"0\",\"1\",\"2\"]"), std::string::npos) << layer << east;
    // Each frame where the strip holds it.
    EXPECT_NE(east.find("\"2\":{\"frame\":{\"x\":16,\"y\":0,\"w\":8,\"h\":8}"), std::string::npos) << layer << east;
  }
}

}  // namespace
