// The commands the README gives for art packs, run as they are printed on sheets with soft
// edges and a tail row: none may lose a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PatternSheet;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WritePng;

// Every `tessarow ...` command of the README's section on art packs, split into words.
std::vector<std::vector<std::string>> PackCommands() {
  const std::string readme = ReadBytes(std::string(TESSAROW_SOURCE) + "/README.md");
  const size_t from = readme.find("## Common art packs");
  const size_t to = readme.find("\n## ", from + 1);
  const std::string section = readme.substr(from, to - from);
  std::vector<std::vector<std::string>> commands;
  const std::regex command("`tessarow ([^`]*)`");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), command); it != std::sregex_iterator(); ++it) {
    std::istringstream words((*it)[1].str());
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    commands.push_back(args);
  }
  return commands;
}

// A sheet of 21 frame rows of `frame` x `frame` pixels with alpha 0, 77 and 255 in turn;
// turned on its side for a command with --columns.
olc::Sprite SoftSheet(int frame) {
  olc::Sprite sheet = PatternSheet(2 * frame, 21 * frame);
  const uint8_t alphas[] = {255, 77, 0};
  for (size_t i = 0; i < sheet.pColData.size(); ++i) sheet.pColData[i].a = alphas[i % 3];
  return sheet;
}

std::vector<uint32_t> SortedPixels(const olc::Sprite& sheet) {
  std::vector<uint32_t> pixels;
  for (const olc::Pixel& p : sheet.pColData)
    pixels.push_back(uint32_t(p.r) | p.g << 8 | p.b << 16 | uint32_t(p.a) << 24);
  std::sort(pixels.begin(), pixels.end());
  return pixels;
}

TEST(Readme, EveryPackCommandKeepsEveryPixel) {
  const std::vector<std::vector<std::string>> commands = PackCommands();
  ASSERT_GE(commands.size(), 5u);
  for (const std::vector<std::string>& args : commands) {
    const std::string shown = testing::PrintToString(args);
    ASSERT_GE(args.size(), 3u) << shown;
    TempDir dir;
    const std::string& size = args[args.size() - 2];
    const bool columns = std::find(args.begin(), args.end(), "--columns") != args.end();
    const olc::Sprite rows = SoftSheet(std::stoi(size.substr(size.find('x') + 1)));
    const olc::Sprite sheet = columns ? testing_support::Transposed(rows) : rows;
    std::string input = args.back(), output = "fixed/" + args.back();
    if (input.back() == '/') {  // a folder tree
      fs::create_directories(dir / input / "body");
      input += "body/male.png";
      output += "body/male.png";
    }
    WritePng(dir / input, sheet);
    RunResult run = RunTool(dir.path(), args);
    EXPECT_EQ(run.status, 0) << shown << run.err;
    EXPECT_EQ(run.err, "") << shown;
    const olc::Sprite written = ReadImage(dir / output);
    EXPECT_EQ(written.width, sheet.width) << shown;
    EXPECT_EQ(written.height, sheet.height) << shown;
    // The rows only move: the same pixels, each as many times.
    EXPECT_EQ(SortedPixels(written), SortedPixels(sheet)) << shown;
    EXPECT_LT(fs::file_size(dir / output), fs::file_size(dir / input)) << shown;
  }
}

// The words of the command in the README's section on layouts that holds `marker`, with
// the shell's single quotes taken off.
std::vector<std::string> LayoutCommand(const std::string& marker) {
  const std::string readme = ReadBytes(std::string(TESSAROW_SOURCE) + "/README.md");
  const size_t from = readme.find("## From one layout to another");
  const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
  const size_t at = section.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  const size_t start = section.rfind('`', at) + 1;
  std::istringstream words(section.substr(start, section.find('`', at) - start));
  std::vector<std::string> args;
  for (std::string word; words >> word;) {
    word.erase(std::remove(word.begin(), word.end(), '\''), word.end());
    args.push_back(word);
  }
  return args;
}

// The RPG Maker command as printed, on LPC-like layers: 9 frames of 64 x 64 across, 21
// rows (blocks spellcast, thrust, walk, slash, shoot, then the hurt row), rows N, W, S, E.
// The hair is opaque or clear, so the stack is hair where it is opaque and body elsewhere.
TEST(Readme, RpgMakerCommandMakesTheCharacterSheetFromLayers) {
  std::vector<std::string> args = LayoutCommand("--stack '$hero.png'");
  ASSERT_GE(args.size(), 4u);
  ASSERT_EQ(args[0], "tessarow");
  args.erase(args.begin());
  args.insert(args.begin(), "--no-window");
  TempDir dir;
  olc::Sprite body = PatternSheet(9 * 64, 21 * 64), hair = PatternSheet(9 * 64, 21 * 64);
  for (int y = 0; y < hair.height; ++y)
    for (int x = 0; x < hair.width; ++x) {
      hair.pColData[size_t(y * hair.width + x)].r = 200;
      if (y % 64 > 20 || x % 64 < 30) hair.pColData[size_t(y * hair.width + x)].a = 0;
    }
  WritePng(dir / "body.png", body);
  WritePng(dir / "hair.png", hair);
  const RunResult run = RunTool(dir.path(), args);
  ASSERT_EQ(run.status, 0) << run.err;
  const olc::Sprite written = ReadImage(dir / "fixed/$hero.png");
  ASSERT_EQ(written.width, 192);
  ASSERT_EQ(written.height, 256);
  // Walk is rows 8-11, N, W, S, E; RPG Maker's rows are S, W, E, N.
  const int sourceRow[] = {10, 9, 11, 8}, sourceFrame[] = {2, 0, 6};
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 192; ++x) {
      const int sx = sourceFrame[x / 64] * 64 + x % 64, sy = sourceRow[y / 64] * 64 + y % 64;
      const olc::Pixel over = hair.GetPixel(sx, sy);
      ASSERT_EQ(written.GetPixel(x, y), over.a == 255 ? over : body.GetPixel(sx, sy)) << x << "," << y;
    }
}

// The picture beside it is what its command makes of the sample sheet.
TEST(Readme, RpgMakerPictureIsWhatItsCommandWrites) {
  std::vector<std::string> args = LayoutCommand("--only-blocks 1 --frames 1,0,3");
  args.insert(args.begin(), "--no-window");
  TempDir dir;
  fs::copy_file(std::string(TESSAROW_SOURCE) + "/examples/walk-nwse.png", dir / "walk-nwse.png");
  const RunResult run = RunTool(dir.path(), args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "rpg-maker-walk.png"),
            ReadImage(std::string(TESSAROW_SOURCE) + "/examples/rpg-maker-walk.png"));
}

}  // namespace
