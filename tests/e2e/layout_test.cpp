// --only-blocks, --frames and --mirror, run as a user runs them and held against an oracle
// that works out every output pixel on its own, one at a time, from what the options mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Blank;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WritePng;

// One run's options, held once so that Arguments can spell them for the tool while Oracle computes
// from the same values what the tool should write. The defaults stand for options not given: an
// empty blocks, frames or mirror means no choice was made, not that nothing is selected.
struct Layout {
  std::string directions;
  // The order of directions in the output; `directions` is the order in the input. Both are read
  // one letter per frame line of a block.
  std::string to = "NESW";
  int frameWidth = 8, frameHeight = 8;
  bool columns = false;
  bool lossless = false;
  std::vector<std::string> blocks;  // numbers from 1 and tail1, ...
  std::vector<int> frames;
  std::map<char, char> mirror;  // direction -> the direction it is drawn from
};

// A pixel line is a pixel row, or with --columns a pixel column; `along` runs down it.
struct Axis {
  bool columns;
  int Line(int x, int y) const { return columns ? x : y; }
  int Along(int x, int y) const { return columns ? y : x; }
  // Undoes Line and Along: for either orientation, At(s, Line(x, y), Along(x, y)) reads the pixel
  // at x, y. Oracle can therefore do its arithmetic in lines and never ask which way the sheet
  // runs, except when mirroring.
  olc::Pixel At(const olc::Sprite& s, int line, int along) const {
    return columns ? s.GetPixel(line, along) : s.GetPixel(along, line);
  }
};

// Works backwards from each output pixel: first a table of which input frame line every output
// frame line shows, then for each pixel its place in that line and in the chosen frame. Pixels
// with no source are skipped and stay as Blank made them.
olc::Sprite Oracle(const olc::Sprite& in, const Layout& l) {
  const Axis axis{l.columns};
  // thick is a frame's extent across its line, length its extent along it. With 6x4 frames, rows
  // give 4 and 6, columns 6 and 4.
  const int thick = l.columns ? l.frameWidth : l.frameHeight, length = l.columns ? l.frameHeight : l.frameWidth;
  const int inLines = l.columns ? in.width : in.height, inAlong = l.columns ? in.height : in.width;
  // Both divisions round down, so leftovers never count as a block: 76 lines of 8-pixel frames
  // hold 9 whole frame lines and 2 blocks, leaving one whole frame line and a half one as the
  // tail.
  const int blocks = inLines / thick / 4;
  // Each output frame line: the input frame line it shows, whether mirrored; -1 for none.
  struct Source {
    int frameLine;
    bool flip;
  };
  std::vector<Source> sources;
  auto addBlock = [&](int b) {
    for (int k = 0; k < 4; ++k) {
      const char d = l.to[size_t(k)];
      const bool flip = l.mirror.count(d) > 0;
      const size_t c = l.directions.find(flip ? l.mirror.at(d) : d);
      sources.push_back({c == std::string::npos ? -1 : 4 * b + int(c), flip});
    }
  };
  if (l.blocks.empty()) {
    for (int b = 0; b < blocks; ++b) addBlock(b);
  }
  for (const std::string& pick : l.blocks) {
    if (pick.rfind("tail", 0) == 0) sources.push_back({4 * blocks + std::stoi(pick.substr(4)) - 1, false});
    else addBlock(std::stoi(pick) - 1);
  }
  // Without a block choice the output keeps the input's full extent, partial frame line included.
  // With one, it is exactly the lines picked: block 2 and tail1 make 5 frame lines, 40 pixels at 8
  // each.
  const int outLines = l.blocks.empty() ? inLines : int(sources.size()) * thick;
  const int outAlong = l.frames.empty() ? inAlong : int(l.frames.size()) * length;
  olc::Sprite out = l.columns ? Blank(outLines, outAlong) : Blank(outAlong, outLines);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const int line = axis.Line(x, y), along = axis.Along(x, y);
      const int frameLine = line / thick, within = line % thick;
      int sourceLine;
      bool flip = false;
      // Lines beyond the table occur only when no blocks were chosen, because otherwise the output
      // is sized from the table itself. The frame choice further down still applies to a tail kept
      // by --lossless.
      if (size_t(frameLine) < sources.size()) {
        if (sources[size_t(frameLine)].frameLine < 0) continue;
        sourceLine = sources[size_t(frameLine)].frameLine * thick + within;
        flip = sources[size_t(frameLine)].flip;
      } else if (l.lossless) {
        sourceLine = line;  // the tail, where it was
      } else {
        continue;
      }
      const int cell = l.frames.empty() ? along / length : l.frames[size_t(along / length)];
      // The last frame may be cut short and a chosen frame may not exist. On a sheet 44 pixels
      // along with 8-pixel frames, frame 5 starts at 40 and has 4 pixels; frame 6 starts at 48,
      // which gives -4, and its place stays blank.
      const int cellStart = cell * length, cellLength = std::min(length, inAlong - cellStart);
      if (cellLength <= 0) continue;
      int sourceAlong = cellStart + along % length;
      // Mirroring is always left to right. In rows that reverses the position along the line,
      // within the pixels the frame really has: for the 4-pixel frame at 40, output 0 reads 43,
      // output 3 reads 40, and 4 to 7 stay blank.
      if (flip && !l.columns) {
        if (along % length >= cellLength) continue;
        sourceAlong = cellStart + cellLength - 1 - along % length;
      }
      // In columns, left to right runs across the frame line, so the offset within its thickness
      // is reversed and the position along it is untouched. With thick 8, offset 2 becomes 5.
      if (flip && l.columns) sourceLine = sourceLine - within + thick - 1 - within;
      const olc::Pixel p = axis.At(in, sourceLine, sourceAlong);
      // The mask rule: --lossless copies every pixel with its alpha, while without it only fully
      // opaque pixels are drawn and a partial alpha such as 90 leaves the output blank.
      if (l.lossless || p.a == 255) out.SetPixel(x, y, p);
    }
  return out;
}

// Options at their default are left off, so the tool's own defaults are tested too. The frame size
// is always width by height, whichever way the lines run.
std::vector<std::string> Arguments(const Layout& l) {
  std::vector<std::string> args = {"--no-window", "-o", "out"};
  auto list = [](const auto& items) {
    std::string text;
    for (const auto& item : items) {
      if (!text.empty()) text += ",";
      // One lambda serves both lists: the test on the decayed element type is made at compile
      // time, as std::to_string would not compile for the strings in `blocks`.
      if constexpr (std::is_same_v<std::decay_t<decltype(item)>, int>) text += std::to_string(item);
      else text += item;
    }
    return text;
  };
  if (l.to != "NESW") args.insert(args.end(), {"--to", l.to});
  if (l.columns) args.push_back("--columns");
  if (l.lossless) args.push_back("--lossless");
  if (!l.blocks.empty()) args.insert(args.end(), {"--only-blocks", list(l.blocks)});
  if (!l.frames.empty()) args.insert(args.end(), {"--frames", list(l.frames)});
  for (const auto& [d, s] : l.mirror) args.insert(args.end(), {"--mirror", std::string{d, '=', s}});
  args.insert(args.end(),
              {l.directions, std::to_string(l.frameWidth) + "x" + std::to_string(l.frameHeight), "sheet.png"});
  return args;
}

// Two blocks, one whole frame line below them and half of another; five and a half frames
// along. Alpha 0, partial or 255, so that the mask rule shows.
olc::Sprite TestSheet(const Layout& l, unsigned seed) {
  const int thick = l.columns ? l.frameWidth : l.frameHeight, length = l.columns ? l.frameHeight : l.frameWidth;
  const int lines = 9 * thick + thick / 2, along = 5 * length + length / 2;
  olc::Sprite sheet = l.columns ? Blank(lines, along) : Blank(along, lines);
  std::mt19937 random(seed);
  const uint8_t alphas[] = {255, 255, 90, 0};
  for (olc::Pixel& p : sheet.pColData)
    p = olc::Pixel(uint8_t(random()), uint8_t(random()), uint8_t(random()), alphas[random() % 4]);
  return sheet;
}

// The part of a Layout that the test tables vary. The tables fill it by position, so the order of
// these members matters.
struct Choice {
  std::vector<std::string> blocks;
  std::vector<int> frames;
  std::map<char, char> mirror;
  std::string to = "NESW";
};

// Leaves the frame size at 8x8; a caller wanting another sets it afterwards.
Layout WithChoice(const Choice& choice, const std::string& directions, bool columns, bool lossless) {
  Layout l;
  l.directions = directions;
  l.columns = columns;
  l.lossless = lossless;
  l.blocks = choice.blocks;
  l.frames = choice.frames;
  l.mirror = choice.mirror;
  l.to = choice.to;
  return l;
}

TEST(Layout, EveryChoiceDrawsWhatTheOracleDoes) {
  // Chosen for their edges: a tail line ahead of a block, frame 6 past the end of the sheet, the
  // half frame 5 first, a frame used twice, and two directions mirrored from each other.
  const Choice choices[] = {
      {{"2", "1"}, {}, {}},
      {{"tail1", "2"}, {}, {}, "SWEN"},
      {{}, {2, 0, 6}, {}},
      {{}, {5, 4, 3, 1, 1}, {}, "WNES"},
      {{}, {}, {{'E', 'W'}}},
      {{}, {}, {{'E', 'W'}, {'W', 'E'}, {'N', 'S'}}, "SWEN"},
      {{"2"}, {2, 0, 6}, {{'E', 'W'}}, "SWEN"},
      {{}, {4, 5}, {{'S', 'N'}}},
  };
  // Eight choices in two orientations, with and without --lossless, make 32 runs. Input orders
  // change with every run and sizes after every three, so the pairs repeat after six. The 6x4 size
  // would expose a width and height mixed up, which 8x8 hides.
  const char* const orders[] = {"WNES", "SWEN", "ESWN"};
  const std::pair<int, int> sizes[] = {{8, 8}, {6, 4}};
  int run = 0;
  for (const Choice& choice : choices)
    for (bool columns : {false, true})
      for (bool lossless : {false, true}) {
        Layout l = WithChoice(choice, orders[run % 3], columns, lossless);
        std::tie(l.frameWidth, l.frameHeight) = sizes[(run / 3) % 2];
        TempDir dir;
        // run is raised here, after the order and size were picked from it, so all three use the
        // same number and each sheet gets its own seed.
        const olc::Sprite sheet = TestSheet(l, unsigned(run++));
        WritePng(dir / "sheet.png", sheet);
        const std::vector<std::string> args = Arguments(l);
        const RunResult result = RunTool(dir.path(), args);
        const std::string shown = testing::PrintToString(args);
        // Stops the test at a failed run, as there may then be no output image to read.
        ASSERT_EQ(result.status, 0) << shown << result.err;
        EXPECT_EQ(ReadImage(dir / "out/sheet.png"), Oracle(sheet, l)) << shown;
      }
}

olc::Sprite Crop(const olc::Sprite& sheet, int x, int y, int w, int h) {
  olc::Sprite part = Blank(w, h);
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx) part.SetPixel(dx, dy, sheet.GetPixel(x + dx, y + dy));
  return part;
}

// --split writes each animation line of what the sheet would have been as a strip of its
// own, named after the output, the block and the direction, and with --data its data.
TEST(Layout, SplitWritesEachAnimationAsAStrip) {
  const Choice choices[] = {{{"2", "tail1"}, {2, 0, 6}, {{'E', 'W'}}, "SWEN"}, {{}, {}, {}, "NESW"}};
  for (const Choice& choice : choices)
    for (bool columns : {false, true}) {
      const Layout l = WithChoice(choice, "WNES", columns, true);
      TempDir dir;
      const olc::Sprite sheet = TestSheet(l, 11);
      WritePng(dir / "sheet.png", sheet);
      std::vector<std::string> args = Arguments(l);
      // --only-blocks picks by number here while --blocks supplies the names, so block 2 must come
      // out as walk.
      args.insert(args.begin(), {"--split", "--data", "--blocks", "spellcast,walk"});
      const std::string shown = testing::PrintToString(args);
      const RunResult run = RunTool(dir.path(), args);
      ASSERT_EQ(run.status, 0) << shown << run.err;
      const olc::Sprite whole = Oracle(sheet, l);
      // Names must be gathered in the order of the output's frame lines, because the index of each
      // one gives the position of its strip in the oracle's sheet.
      std::vector<std::string> names;
      for (const std::string& block : l.blocks.empty() ? std::vector<std::string>{"spellcast", "walk"}
                                                       : std::vector<std::string>{"walk", "tail1"}) {
        if (block == "tail1") {
          names.push_back("tail1");
          continue;
        }
        for (char d : l.to)
          names.push_back(block + "_" + (d == 'N' ? "north" : d == 'E' ? "east" : d == 'S' ? "south" : "west"));
      }
      if (l.blocks.empty()) names.push_back("tail1");  // --lossless keeps the whole frame line below the blocks
      std::vector<std::string> files;
      for (size_t k = 0; k < names.size(); ++k) {
        files.push_back("sheet_" + names[k] + ".png");
        files.push_back("sheet_" + names[k] + ".json");
        // Strip k covers 8 pixels across from k * 8. With no blocks chosen, the ninth and last
        // strip ends at 72 of 76, so the half frame line belongs to no strip.
        const int at = int(k) * 8;
        const olc::Sprite expected = columns ? Crop(whole, at, 0, 8, whole.height) : Crop(whole, 0, at, whole.width, 8);
        EXPECT_EQ(ReadImage(dir / "out" / files[files.size() - 2]), expected) << shown << " " << names[k];
        const std::string json = ReadBytes(dir / "out" / files.back());
        // The name must be the first animation in the data, and its frames start again from 0 in
        // each strip's own file.
        EXPECT_NE(json.find("\"animations\":{\n\"" + names[k] + "\":[\"0\""), std::string::npos) << json;
      }
      std::sort(files.begin(), files.end());
      // Comparing the whole folder also shows that no undivided sheet.png and no extra strip was
      // written.
      EXPECT_EQ(testing_support::ListFolder(dir / "out"), files) << shown;
    }
}

// A strip is never written over a sheet of the run.
TEST(Layout, SplitLeavesTheRunsSheetsAlone) {
  TempDir dir;
  const olc::Sprite other = TestSheet(Layout(), 5);
  WritePng(dir / "sheet.png", TestSheet(Layout(), 4));
  WritePng(dir / "sheet_block1_east.png", other);
  // Without --blocks the first block is called block1, so the east strip of sheet.png would take
  // the name of the second input.
  RunResult run = RunTool(dir.path(), {"--no-window", "--split", "WNES", "8x8", "sheet.png", "sheet_block1_east.png"});
  EXPECT_EQ(run.status, 1);
  run.err = std::regex_replace(run.err, std::regex("\\s+"), " ");
  EXPECT_NE(run.err.find("not writing 'sheet_block1_east.png' (a strip of 'sheet.png'): it is a sheet of this run"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadImage(dir / "sheet_block1_east.png"), other);
  // North comes before east in the output order, so its absence shows that one clash holds back
  // the strips before it as well.
  EXPECT_FALSE(fs::exists(dir / "sheet_block1_north.png"));
}

// With --data the animations are the blocks chosen, by their names, and only the frames
// written; the dry run says what each choice writes and writes nothing.
TEST(Layout, DataAndDryRunFollowTheChoices) {
  TempDir dir;
  olc::Sprite sheet = TestSheet(Layout(), 7);
  for (olc::Pixel& p : sheet.pColData) p.a = 255;
  WritePng(dir / "sheet.png", sheet);
  const std::vector<std::string> choice = {
      "--blocks", "spellcast,walk", "--only-blocks", "walk,tail1", "--frames", "2,0", "--mirror", "E=W"};
  // -n has to stay second: the real run below reuses these arguments after erasing that position.
  std::vector<std::string> args = {"--no-window", "-n", "--data", "-o", "out"};
  args.insert(args.end(), choice.begin(), choice.end());
  args.insert(args.end(), {"WNES", "8x8", "sheet.png"});
  RunResult run = RunTool(dir.path(), args);
  EXPECT_EQ(run.status, 0) << run.err;
  // The line as one, without the breaks that fit it to the terminal.
  run.err = std::regex_replace(run.err, std::regex("\\s+"), " ");
  // Two frames of 8 make 16 wide; four directions and one tail line make 40 high.
  EXPECT_NE(run.err.find("writes 16 x 40: blocks walk,tail1; frames 2,0; east from west mirrored"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("5 animations, 10 frames"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "out"));

  args.erase(args.begin() + 1);
  run = RunTool(dir.path(), args);
  ASSERT_EQ(run.status, 0) << run.err;
  const olc::Sprite written = ReadImage(dir / "out/sheet.png");
  EXPECT_EQ(written.width, 16);
  EXPECT_EQ(written.height, 40);
  const std::string json = ReadBytes(dir / "out/sheet.json");
  // Four directions and the tail, two frames each; tail1's second is the file's tenth.
  for (const char* name : {"\"walk_north\":[\"0\",\"1\"]", "\"walk_west\":[\"6\",\"7\"]", "\"tail1\":[\"8\",\"9\"]",
                           "\"9\":{\"frame\":{\"x\":8,\"y\":32,\"w\":8,\"h\":8}"})
    EXPECT_NE(json.find(name), std::string::npos) << name << " in " << json;
  EXPECT_EQ(json.find("spellcast"), std::string::npos) << json;
  // Frames are numbered from 0, so having no 10 confirms that ten is the total.
  EXPECT_EQ(json.find("\"10\":"), std::string::npos) << json;
}

// Each refusal is one line: the arguments' before anything is read (255), a sheet's for
// that sheet alone (1).
TEST(Layout, RefusalsNameWhatIsWrong) {
  TempDir dir;
  WritePng(dir / "sheet.png", TestSheet(Layout(), 3));
  // The sheet is 8x8 frames with two blocks and one whole frame line below them, which is what the
  // last three cases run up against. In the last, d is the fourth name, past both blocks and that
  // single line.
  const struct {
    std::vector<std::string> options;
    int status;
    std::string message;
  } cases[] = {
      {{"--only-blocks", "walk"}, 255, "block 'walk' for --only-blocks is a name, and --blocks gives none"},
      {{"--blocks", "a,b", "--only-blocks", "c"},
       255,
       "block 'c' for --only-blocks is not one of the names --blocks gives"},
      {{"--only-blocks", "0"}, 255, "block list '0' for --only-blocks must be"},
      {{"--only-blocks", "1,,2"}, 255, "block list '1,,2' for --only-blocks must be"},
      {{"--frames", "1-"}, 255, "frame list '1-' for --frames must be"},
      {{"--frames", "-1"}, 255, "frame list '-1' for --frames must be"},
      {{"--frames", "0-70000"}, 255, "at most 65536 frames"},
      {{"--mirror", "E=E"}, 255, "mirror 'E=E' for --mirror must be two different directions"},
      {{"--mirror", "e=w"}, 255, "mirror 'e=w' for --mirror must be D=S"},
      {{"--mirror", "E=W", "--mirror", "E=N"}, 255, "E is mirrored from W already"},
      {{"--split", "--stack", "x.png"}, 255, "--split and --stack cannot be given together"},
      {{"--split", "--blocks", "y/../../esc,b"}, 255, "block name 'y/../../esc' for --blocks cannot hold '/'"},
      {{"--data", "--blocks", "a,.."}, 255, "block name '..' for --blocks cannot hold '/' or be '.' or '..'"},
      {{"--blocks", ".:4,b"}, 255, "block name '.' for --blocks cannot hold '/'"},
      {{"--only-blocks", "3"}, 1, "'sheet.png' has no block 3, only 2; not written"},
      {{"--only-blocks", "tail2"}, 1, "'sheet.png' has no tail2: only 1 frame line below its blocks; not written"},
      {{"--blocks", "a,b,c,d", "--only-blocks", "d"}, 1, "'sheet.png' has no tail d: only 1 frame line below"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--no-window", "-o", "out"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"WNES", "8x8", "sheet.png"});
    const RunResult run = RunTool(dir.path(), args);
    const std::string shown = testing::PrintToString(c.options);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << ": " << run.err;
    // Exactly one newline means that no second message or summary follows the refusal.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
    EXPECT_FALSE(fs::exists(dir / "out/sheet.png")) << shown;
  }
  // --frames and --mirror lay frames out, so they need a frame width.
  const RunResult run = RunTool(dir.path(), {"--no-window", "--frames", "1", "WNES", "0x8", "sheet.png"});
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.err.find("must be at least 1 for --frames"), std::string::npos) << run.err;
}

}  // namespace
