// --data: the JSON beside each output, read back by Pixi's own spritesheet parser and
// compared with the frames the decoded output's pixels hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "base/json_text.h"
#include "sheet/frame_data.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WritePng;

constexpr int kFrame = 4;

// A sheet of 4x4 frames, 22 pixels wide (five frames and a partial one) and 38 high (two
// blocks, a tail row and a partial row). cells[r] lists the visible cells of frame row r,
// drawn as one opaque pixel each at a different place in the cell, so that the whole cell
// is searched; 5 is the partial cell, which is never a frame. Row 6 also holds a cell of
// translucent pixels only, a frame only with --copy-alpha.
olc::Sprite SheetOfCells(const std::vector<std::vector<int>>& cells, int width = 22, int height = 38) {
  olc::Sprite sheet = testing_support::Blank(width, height);
  for (int r = 0; r < int(cells.size()); ++r)
    for (int c : cells[size_t(r)]) {
      const int x = c * kFrame + (c + r) % 2 * (c == 5 ? 1 : 3), y = r * kFrame + (c + r) % 4;
      sheet.SetPixel(x, y, olc::Pixel(uint8_t(10 + r), uint8_t(20 + c), 30, 255));
    }
  return sheet;
}

olc::Sprite FrameSheet() {
  olc::Sprite sheet = SheetOfCells({{0, 1, 2}, {0, 3}, {}, {4}, {0, 5}, {5}, {0}, {0, 1, 2, 3, 4}, {1}});
  for (int y = 6 * kFrame; y < 7 * kFrame; ++y) sheet.SetPixel(2 * kFrame + 1, y, olc::Pixel(200, 0, 0, 128));
  return sheet;
}

// For each frame row of `output`, how many frames its animation has: cells up to the last
// one with a pixel that is not wholly transparent.
std::vector<int> FramesPerRow(const olc::Sprite& output) {
  std::vector<int> counts;
  for (int top = 0; top + kFrame <= output.height; top += kFrame) {
    int frames = 0;
    for (int cell = 0; (cell + 1) * kFrame <= output.width; ++cell)
      for (int y = top; y < top + kFrame; ++y)
        for (int x = cell * kFrame; x < (cell + 1) * kFrame; ++x)
          if (output.GetPixel(x, y).a != 0) frames = cell + 1;
    counts.push_back(frames);
  }
  return counts;
}

std::string Rects(int top, int frames) {
  std::string text;
  for (int k = 0; k < frames; ++k)
    text.append(" ").append(std::to_string(k * kFrame)).append(",").append(std::to_string(top)).append(",4,4");
  return text;
}

struct CommandResult {
  int status;
  std::string out;
};
CommandResult RunCommand(const std::string& command) {
  CommandResult result{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

std::string Quoted(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(FrameData, PixiReadsTheFramesThePixelsHold) {
  const fs::path pixi = TESSAROW_PIXI_DIR;
  if (std::string(TESSAROW_NODE).empty() || !fs::exists(pixi / "node_modules" / "pixi.js" / "package.json"))
    GTEST_SKIP() << "pixi.js 7 is not installed in " << pixi
                 << " (tools/install-deps.sh --test installs it where npm's registry can be reached)";
  TempDir dir;
  WritePng(dir / "s.png", FrameSheet());
  // The block names hold JSON's special characters; the third names the tail row.
  RunResult run = RunTool(dir.path(), {"--data", "--keep-tail", "--to", "ESWN", "--blocks", "walk,sl\"a\\sh,extra",
                                       "SWNE", "4x4", "s.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tessarow: warning: 's.png' is not a whole number of 4-pixel frames wide; its "
                         "--data leaves the partial frame at the end of each row out\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"s.json", "s.png"}));

  const olc::Sprite output = ReadImage(dir / "s.png");
  const std::vector<int> frames = FramesPerRow(output);
  // Input slots S, W, N, E to E, S, W, N: row counts 3 4 0 5 | 1 0 1 5 | 2 become these.
  ASSERT_EQ(frames, (std::vector<int>{5, 3, 4, 0, 5, 1, 0, 1, 2}));
  const std::vector<std::string> names = {"walk_east",      "walk_south",      "walk_west",
                                          "walk_north",     "sl\"a\\sh_east",  "sl\"a\\sh_south",
                                          "sl\"a\\sh_west", "sl\"a\\sh_north", "extra"};
  std::string expected, tags;
  for (size_t row = 0, first = 0; row < frames.size(); first += size_t(frames[row]), ++row) {
    if (frames[row] == 0) continue;  // a row without frames is no animation
    expected.append("animation ").append(names[row]).append(Rects(int(row) * kFrame, frames[row])).append("\n");
    tags.append("tag ").append(names[row]).append(" ").append(std::to_string(first)).append(" ");
    tags.append(std::to_string(first + size_t(frames[row]) - 1)).append(" forward\n");
  }
  CommandResult pixiRun = RunCommand(std::string(TESSAROW_NODE) + " " +
                                     Quoted(fs::path(TESSAROW_SOURCE) / "tests" / "pixi" / "pixi_frames.mjs") + " " +
                                     Quoted(pixi) + " " + Quoted(dir / "s.json") + " 22 38 2>&1");
  EXPECT_EQ(pixiRun.status, 0) << pixiRun.out;
  EXPECT_EQ(pixiRun.out, expected + tags + "image s.png 22x38\n");
}

// The layers of one character (body, hair, eyes) and a cape of another size, converted in
// one run: cells[r] are the visible cells of input row r, as for SheetOfCells.
struct Layer {
  std::string name;
  std::vector<std::vector<int>> cells;
  int width, height;
};
const std::vector<Layer> kLayers = {
    {"body", {{0, 1, 2}, {0, 3}, {}, {4}, {0}, {}, {0}, {0, 1, 2, 3, 4}, {1}}, 22, 38},
    {"hair", {{0}, {0, 1, 2, 3, 4}, {}, {1}, {}, {}, {}, {2}, {}}, 22, 38},
    {"eyes", {{3}, {}, {}, {}, {}, {}, {}, {}, {}}, 22, 38},
    {"cape", {{0}, {1}, {}, {0}}, 12, 16},
};
const std::vector<std::string> kLayerRun = {"--data",   "--keep-tail",        "--frame-ms", "80",
                                            "--blocks", "walk,slash:3,extra", "SWNE",       "4x4",
                                            "body.png", "hair.png",           "eyes.png",   "cape.png"};

RunResult RunLayers(const fs::path& dir) {
  for (const Layer& layer : kLayers)
    WritePng(dir / (layer.name + ".png"), SheetOfCells(layer.cells, layer.width, layer.height));
  return RunTool(dir, kLayerRun);
}

struct ExpectedAnimation {
  std::string name;
  int top, frames;
};

// What each layer's data must hold, from the outputs' pixels: a row's frames run to the last
// cell visible in any output of its size, slash's are 3 whatever its pixels, and a row blank
// in all of them is no animation.
std::map<std::string, std::vector<ExpectedAnimation>> ExpectedLayers(const fs::path& dir) {
  const char* directions[] = {"north", "east", "south", "west"};
  std::map<std::pair<int, int>, std::vector<int>> shared;
  for (const Layer& layer : kLayers) {
    const std::vector<int> counts = FramesPerRow(ReadImage(dir / (layer.name + ".png")));
    std::vector<int>& table = shared[{layer.width, layer.height}];
    table.resize(counts.size());
    for (size_t r = 0; r < counts.size(); ++r) table[r] = std::max(table[r], counts[r]);
  }
  std::map<std::string, std::vector<ExpectedAnimation>> expected;
  for (const Layer& layer : kLayers) {
    const std::vector<int>& table = shared[{layer.width, layer.height}];
    for (size_t r = 0; r < table.size(); ++r) {
      const std::string block = r < 4 ? "walk" : r < 8 ? "slash" : "extra";
      const int frames = block == "slash" ? 3 : table[r];
      if (frames == 0) continue;
      expected[layer.name].push_back(
          {block == "extra" ? block : block + "_" + directions[r % 4], int(r) * kFrame, frames});
    }
  }
  return expected;
}

TEST(FrameData, LayersOfOneSizeShareTheirAnimations) {
  TempDir dir;
  RunResult run = RunLayers(dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The cape's one block leaves two names unused.
  EXPECT_NE(run.err.find("tessarow: warning: 'cape.png' has room for 1 name (its blocks and the rows kept below them), "
                         "fewer than --blocks gives: "
                         "'slash', 'extra' name nothing in its --data\n"),
            std::string::npos)
      << run.err;
  const auto expected = ExpectedLayers(dir.path());
  // The layers differ row by row, so that only a shared table gives them the same animations.
  ASSERT_EQ(expected.at("body").size(), expected.at("eyes").size());
  ASSERT_GT(expected.at("body").size(), 6u);
  for (const Layer& layer : kLayers) {
    const std::string json = ReadBytes(dir / (layer.name + ".json"));
    EXPECT_EQ(Count(json, "\"duration\":80}"), Count(json, "\"frame\":{")) << layer.name;
    for (const ExpectedAnimation& animation : expected.at(layer.name))
      EXPECT_NE(json.find("{\"name\":" + JsonString(animation.name) + ","), std::string::npos)
          << layer.name << " " << animation.name;
  }

  const fs::path pixi = TESSAROW_PIXI_DIR;
  if (std::string(TESSAROW_NODE).empty() || !fs::exists(pixi / "node_modules" / "pixi.js" / "package.json"))
    GTEST_SKIP() << "pixi.js 7 is not installed in " << pixi
                 << " (tools/install-deps.sh --test installs it where npm's registry can be reached)";
  for (const Layer& layer : kLayers) {
    std::string lines, tags;
    int first = 0;
    for (const ExpectedAnimation& animation : expected.at(layer.name)) {
      lines.append("animation ").append(animation.name).append(Rects(animation.top, animation.frames)).append("\n");
      tags.append("tag ").append(animation.name).append(" ").append(std::to_string(first)).append(" ");
      first += animation.frames;
      tags.append(std::to_string(first - 1)).append(" forward\n");
    }
    CommandResult pixiRun = RunCommand(std::string(TESSAROW_NODE) + " " +
                                       Quoted(fs::path(TESSAROW_SOURCE) / "tests" / "pixi" / "pixi_frames.mjs") + " " +
                                       Quoted(pixi) + " " + Quoted(dir / (layer.name + ".json")) + " " +
                                       std::to_string(layer.width) + " " + std::to_string(layer.height) + " 2>&1");
    EXPECT_EQ(pixiRun.status, 0) << pixiRun.out;
    EXPECT_EQ(pixiRun.out, lines + tags + "image " + layer.name + ".png " + std::to_string(layer.width) + "x" +
                               std::to_string(layer.height) + "\n");
  }
}

// The dry run says what each layer's file will hold, the table of its size shared.
TEST(FrameData, DryRunOfLayersSaysTheSharedTable) {
  TempDir dir;
  for (const Layer& layer : kLayers)
    WritePng(dir / (layer.name + ".png"), SheetOfCells(layer.cells, layer.width, layer.height));
  std::vector<std::string> dry = kLayerRun;
  dry.insert(dry.begin(), "-n");
  RunResult dryRun = RunTool(dir.path(), dry);
  EXPECT_EQ(dryRun.status, 0) << dryRun.err;
  ASSERT_EQ(RunLayers(dir.path()).status, 0);
  for (const auto& [name, animations] : ExpectedLayers(dir.path())) {
    int frames = 0;
    for (const ExpectedAnimation& animation : animations) frames += animation.frames;
    const std::string said = "; --data '" + name + ".json': " + std::to_string(animations.size()) + " animations, " +
                             std::to_string(frames) + " frames";
    EXPECT_NE(dryRun.err.find(said), std::string::npos) << said << "\n" << dryRun.err;
  }
  // Each line in command-line order, the warnings after them.
  EXPECT_LT(dryRun.err.find("'body.png' ->"), dryRun.err.find("'hair.png' ->"));
  EXPECT_LT(dryRun.err.find("'cape.png' ->"), dryRun.err.find("tessarow: warning: 'cape.png' has room"));
}

// A count beyond a line's cells gives as many frames as there are, and is said once.
TEST(FrameData, CountsBeyondTheCellsAreCut) {
  TempDir dir;
  WritePng(dir / "a.png", FrameSheet());
  WritePng(dir / "b.png", FrameSheet());
  RunResult run = RunTool(dir.path(), {"--data", "--blocks", "walk:9,slash:2", "SWNE", "4x4", "a.png", "b.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tessarow: warning: 'a.png' has 5 frames a line, fewer than --blocks gives 9; its --data "
                         "has no more (nor that of 1 other sheet)\n"),
            std::string::npos)
      << run.err;
  const std::string json = ReadBytes(dir / "b.json");
  // walk's four animations have 5 frames, slash's 2, whatever their pixels: 28 in all.
  EXPECT_EQ(Count(json, "\"frame\":{"), 28u);
  EXPECT_NE(json.find("{\"name\":\"slash_west\",\"from\":26,\"to\":27,"), std::string::npos) << json;
}

// Phaser 3 (load.aseprite with createFromAseprite, and load.atlas) and Pixi 8 (Assets.load,
// sheet.animations) in headless Chromium, each loading every layer with no code of ours
// between the file and the engine.
TEST(FrameData, PhaserAndPixi8PlayTheLayersAsTheyAre) {
  const fs::path engines = TESSAROW_ENGINES_DIR;
  if (std::string(TESSAROW_NODE).empty() || std::string(TESSAROW_CHROMIUM).empty() ||
      !fs::exists(engines / "node_modules" / "phaser" / "package.json"))
    GTEST_SKIP() << "Phaser, Pixi 8 or Chromium is not installed (in " << engines
                 << "; tools/install-deps.sh --test installs them where npm's registry can be reached)";
  TempDir dir;
  RunResult run = RunLayers(dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto expected = ExpectedLayers(dir.path());
  auto frames = [](const ExpectedAnimation& animation) {
    std::string text;
    for (int k = 0; k < animation.frames; ++k)
      text.append(" ")
          .append(std::to_string(k * kFrame))
          .append(",")
          .append(std::to_string(animation.top))
          .append(",4,4,80");
    return text;
  };
  std::string phaser, pixi;
  std::vector<std::string> names;
  for (const Layer& layer : kLayers) {
    names.push_back(layer.name);
    std::string atlas;
    int key = 0;
    for (const ExpectedAnimation& animation : expected.at(layer.name)) {
      phaser.append("phaser " + layer.name + " animation " + animation.name + frames(animation) + "\n");
      pixi.append("pixi " + layer.name + " animation " + animation.name + frames(animation) + "\n");
      for (int k = 0; k < animation.frames; ++k, ++key)
        atlas.append("phaser-atlas " + layer.name + " frame " + std::to_string(key) + " " + std::to_string(k * kFrame) +
                     "," + std::to_string(animation.top) + ",4,4\n");
    }
    phaser += atlas;
  }
  std::string command = std::string(TESSAROW_NODE) + " " +
                        Quoted(fs::path(TESSAROW_SOURCE) / "tests" / "engines" / "engine_frames.mjs") + " " +
                        Quoted(engines) + " " + Quoted(TESSAROW_CHROMIUM) + " " + Quoted(dir.path());
  for (const std::string& name : names) command += " " + name;
  CommandResult engineRun = RunCommand(command + " 2>&1");
  EXPECT_EQ(engineRun.status, 0) << engineRun.out;
  EXPECT_EQ(engineRun.out, phaser + pixi);
}

// The dry run works out each file's data without drawing; it must come to what the real
// run writes, and both to what the output's pixels hold, under either pixel rule, with
// repeated letters (a later slot covering an earlier one), with and without the tail.
TEST(FrameData, DryRunSaysWhatTheFileWillHold) {
  TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"SWNE"}, {"--keep-tail", "SWNE"}, {"--copy-alpha", "SWNE"}, {"--copy-alpha", "NNSS"},
      {"NNSS"}, {"--lossless", "WWWW"},
  };
  for (const std::vector<std::string>& options : cases) {
    std::vector<std::string> args = {"--data"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"4x4", "s.png"});
    WritePng(dir / "s.png", FrameSheet());
    std::vector<std::string> dry = args;
    dry.insert(dry.begin(), "-n");
    RunResult dryRun = RunTool(dir.path(), dry);
    const std::string shown = testing::PrintToString(args);
    EXPECT_EQ(dryRun.status, 0) << shown << dryRun.err;
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"s.png"}) << shown;

    RunResult run = RunTool(dir.path(), args);
    EXPECT_EQ(run.status, 0) << shown << run.err;
    size_t animations = 0, frames = 0;
    for (int count : FramesPerRow(ReadImage(dir / "s.png"))) {
      animations += count > 0;
      frames += size_t(count);
    }
    const std::string json = ReadBytes(dir / "s.json");
    EXPECT_EQ(Count(json, "\"direction\":\"forward\""), animations) << shown;
    EXPECT_EQ(Count(json, "\"frame\":{"), frames) << shown;
    std::string flat = dryRun.err;
    for (size_t at; (at = flat.find("\n  ")) != std::string::npos;) flat.replace(at, 3, 1, ' ');
    std::ostringstream summary;
    summary << "; --data 's.json': " << animations << " animations, " << frames
            << " frames, the partial frame at the end of each row left out";
    EXPECT_NE(flat.find(summary.str()), std::string::npos) << shown << dryRun.err;
    fs::remove(dir / "s.json");
  }
}

TEST(FrameData, WrittenBesideTheOutputAndReportedWhenItCannotBe) {
  TempDir dir;
  fs::create_directories(dir / "out" / "art");
  fs::create_directory(dir / "art");
  WritePng(dir / "art" / "hero.v2.bmp", FrameSheet());
  RunResult run = RunTool(dir.path(), {"-q", "--data", "-o", "out", "SWNE", "4x4", "art/hero.v2.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // -q: not even the partial frame's warning
  EXPECT_EQ(ListFolder(dir / "out" / "art"), (std::vector<std::string>{"hero.v2.bmp", "hero.v2.json"}));
  EXPECT_EQ(ListFolder(dir / "art"), std::vector<std::string>{"hero.v2.bmp"});
  EXPECT_NE(ReadBytes(dir / "out" / "art" / "hero.v2.json").find("\"image\":\"hero.v2.bmp\""), std::string::npos);

  // A folder where the data goes: the sheet is written, the data is not, and the run fails.
  WritePng(dir / "a.png", FrameSheet());
  fs::create_directory(dir / "a.json");
  run = RunTool(dir.path(), {"-q", "--data", "SWNE", "4x4", "a.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err, "tessarow: cannot write 'a.json': is a directory\n");
  EXPECT_EQ(FramesPerRow(ReadImage(dir / "a.png")), (std::vector<int>{0, 5, 3, 4, 1, 5, 1, 0, 0}));
  EXPECT_TRUE(fs::is_empty(dir / "a.json"));
}

// The lines a sheet's write prints (-v, a file replaced that no input names) do not stand in
// for its data: it is written all the same.
TEST(FrameData, WrittenWhenTheSheetsWriteSaysSomething) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-v", "--data", "SWNE", "4x4", "a.png"}, "'a.png' -> 'a.png'\n"},
      {{"--data", "SWNE", "4x4", "art\\a.png"}, "replaced 'a.png', which is not one of the inputs\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WritePng(dir / "a.png", FrameSheet());
    WritePng(dir / "art\\a.png", FrameSheet());
    RunResult run = RunTool(dir.path(), c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_NE(ReadBytes(dir / "a.json").find("\"image\":\"a.png\""), std::string::npos) << c.args[0];
  }
}

// A --data file never replaces a sheet of the run, whichever is written first, nor another
// sheet's data file: it is refused, in the dry run too, and the run fails.
TEST(FrameData, NotWrittenOverASheetOrAnotherSheetsData) {
  struct Case {
    std::vector<std::string> sheets;
    std::string err;
  } cases[] = {
      {{"b.png", "b.json"}, "tessarow: cannot write 'b.json': it is 'b.json', a sheet of this run\n"},
      {{"b.json", "b.png"}, "tessarow: cannot write 'b.json': it is 'b.json', a sheet of this run\n"},
      {{"b.png", "./b.json"}, "tessarow: cannot write 'b.json': it is './b.json', a sheet of this run\n"},
      {{"a.png", "a.gif"}, "tessarow: cannot write 'a.json': it is the --data file of 'a.png' too\n"},
  };
  for (const Case& c : cases) {
    for (const bool dryRun : {true, false}) {
      TempDir dir;
      for (const char* name : {"a.png", "a.gif", "b.png", "b.json"}) WritePng(dir / name, FrameSheet());
      std::vector<std::string> args = {"-q", "--data", "SWNE", "4x4"};
      if (dryRun) args.insert(args.begin(), "-n");
      args.insert(args.end(), c.sheets.begin(), c.sheets.end());
      RunResult run = RunTool(dir.path(), args);
      const std::string shown = testing::PrintToString(args);
      EXPECT_EQ(run.status, 1) << shown << run.err;
      EXPECT_NE(run.err.find(c.err), std::string::npos) << shown << run.err;
      // The sheet named b.json stays a sheet, reordered by the run or untouched by the dry run.
      const olc::Sprite sheet = ReadImage(dir / "b.json");
      EXPECT_EQ(sheet.width, 22) << shown;
      if (!dryRun && c.sheets[0][0] == 'a') {
        EXPECT_NE(ReadBytes(dir / "a.json").find("\"image\":\"a.png\""), std::string::npos) << shown;
      }
    }
  }
}

// A message fitted to 80 columns, read as one line.
std::string Unfolded(const std::string& text) {
  std::string line;
  for (size_t at = 0; at < text.size(); ++at)
    if (text.compare(at, 3, "\n  ") == 0) {
      line += ' ';
      at += 2;
    } else {
      line += text[at];
    }
  return line;
}

// The pack names a --data file's path, not the user: a link there is never followed, in
// place or under -o, and a JSON file of another tool there is kept. The sheet is not written
// either, so that a run made again once that is mended reorders it once; the run fails. A
// --data file of an earlier run is replaced.
TEST(FrameData, NeverWrittenThroughALinkNorOverAnotherToolsFile) {
  const std::string atlas = "{\"frames\": {}, \"meta\": {\"app\": \"https://example.com/packer\"}}\n";
  const std::string linked = "is a symbolic link, which is never followed for --data";
  struct Case {
    const char* what;
    std::function<void(const fs::path& json, const fs::path& victim)> make;
    std::string reason;
  } cases[] = {
      {"a link to a file elsewhere",
       [](const fs::path& json, const fs::path& victim) { fs::create_symlink(victim / "rc", json); }, linked},
      {"a dangling link",
       [](const fs::path& json, const fs::path& victim) { fs::create_symlink(victim / "new", json); }, linked},
      {"another tool's atlas", [&](const fs::path& json, const fs::path&) { testing_support::WriteBytes(json, atlas); },
       "was not written by tessarow, and is kept"},
  };
  for (const Case& c : cases)
    for (const std::string out : {"", "out"})
      for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (out.empty() ? ", in place" : ", under -o") + (dryRun ? ", -n" : ""));
        TempDir dir;
        fs::create_directories(dir / "victim");
        testing_support::WriteBytes(dir / "victim" / "rc", "secret");
        fs::create_directories(dir / "pack");
        WritePng(dir / "pack" / "walk.png", FrameSheet());
        const fs::path folder = out.empty() ? dir / "pack" : dir / out / "pack";
        fs::create_directories(folder);
        c.make(folder / "walk.json", dir / "victim");
        const auto entry = fs::symlink_status(folder / "walk.json").type();
        const std::string before = fs::is_symlink(folder / "walk.json") ? "" : ReadBytes(folder / "walk.json");

        std::vector<std::string> args = {"-q", "--data", "SWNE", "4x4", "pack/walk.png"};
        if (!out.empty()) args.insert(args.begin(), {"-o", out});
        if (dryRun) args.insert(args.begin(), "-n");
        RunResult run = RunTool(dir.path(), args);
        const std::string prefix = out.empty() ? "" : out + "/";
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(Unfolded(run.err).find("tessarow: cannot write '" + prefix + "pack/walk.png': its --data file '" +
                                         prefix + "pack/walk.json' " + c.reason + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(ReadBytes(dir / "victim" / "rc"), "secret");
        EXPECT_FALSE(fs::exists(dir / "victim" / "new"));
        EXPECT_EQ(fs::symlink_status(folder / "walk.json").type(), entry);
        if (entry == fs::file_type::regular) {
          EXPECT_EQ(ReadBytes(folder / "walk.json"), before);
        }
        EXPECT_EQ(ReadImage(dir / "pack" / "walk.png"), FrameSheet());
        EXPECT_EQ(fs::exists(folder / "walk.png"), out.empty());
      }

  TempDir dir;
  WritePng(dir / "a.png", FrameSheet());
  for (int run = 0; run < 2; ++run) EXPECT_EQ(RunTool(dir.path(), {"-q", "--data", "NESW", "4x4", "a.png"}).status, 0);
  // The data file of a --split strip, in place.
  testing_support::WriteBytes(dir / "victim", "secret");
  WritePng(dir / "c.png", FrameSheet());
  fs::create_symlink(dir / "victim", dir / "c_block1_east.json");
  RunResult split = RunTool(dir.path(), {"-q", "--split", "--data", "NESW", "4x4", "c.png"});
  EXPECT_EQ(split.status, 1);
  EXPECT_NE(split.err.find("its --data file 'c_block1_east.json' is a symbolic link"), std::string::npos) << split.err;
  EXPECT_FALSE(fs::exists(dir / "c_block1_north.png"));
  EXPECT_EQ(ReadBytes(dir / "victim"), "secret");
  // Written by an earlier version, with a space after each colon.
  WritePng(dir / "b.png", FrameSheet());
  testing_support::WriteBytes(dir / "b.json", "{\"frames\": {},\n \"meta\": {\"app\": \"tessarow\"}}\n");
  EXPECT_EQ(RunTool(dir.path(), {"-q", "--data", "NESW", "4x4", "b.png"}).status, 0);
  EXPECT_NE(ReadBytes(dir / "b.json").find("\"image\":\"b.png\""), std::string::npos);
}

// No two animations of one file share a name, which would lose one of them to every loader:
// the sheet is refused before it is written, in the dry run too, and the run fails.
TEST(FrameData, AnimationNamesThatWouldCollideAreRefused) {
  struct Case {
    std::vector<std::string> options;
    std::string shared;  // empty: none
  } cases[] = {
      {{"--blocks", "block2"}, "block2_north"},
      {{"--keep-tail", "--blocks", "a,b,a_north"}, "a_north"},
      {{"--keep-tail", "--blocks", "a,b,b_west"}, "b_west"},
      {{"--blocks", "block3"}, ""},  // two blocks: no third to clash with
      {{"--keep-tail", "--blocks", "a,b,tail1"}, ""},
  };
  for (const Case& c : cases)
    for (const bool dryRun : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.options) + (dryRun ? ", -n" : ""));
      TempDir dir;
      WritePng(dir / "a.png", FrameSheet());
      std::vector<std::string> args = {"-q", "--data"};
      if (dryRun) args.push_back("-n");
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), {"SWNE", "4x4", "a.png"});
      RunResult run = RunTool(dir.path(), args);
      if (c.shared.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(fs::exists(dir / "a.json"), !dryRun);
        continue;
      }
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(Unfolded(run.err).find("tessarow: cannot write 'a.png': two animations of its --data file would be "
                                       "named '" +
                                       c.shared + "'; give --blocks names that no other block or tail row has\n"),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(fs::exists(dir / "a.json"));
      EXPECT_EQ(ReadImage(dir / "a.png"), FrameSheet());
    }
}

TEST(FrameData, OptionErrors) {
  TempDir dir;
  WritePng(dir / "a.png", FrameSheet());
  const std::string blocks =
      " for --blocks must be names separated by commas, none empty and each given once, "
      "each with its frame count after a colon if need be, "
      "e.g. spellcast:7,thrust:8,walk:9,slash:6,shoot:13\n";
  const std::string frameMs = " for --frame-ms must be a whole number of milliseconds, at least 1\n";
  const std::string sheetSize = " for --sheet-size must be a width and a height in pixels, e.g. 832x1344\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--data", "SWNE", "0x4", "a.png"}, "tessarow: frame width in size '0x4' must be at least 1 for --data\n"},
      {{"--check", "--", "SWNE", "-4x4", "a.png"},
       "tessarow: frame width in size '-4x4' must be at least 1 for --check\n"},
      {{"--columns", "SWNE", "0x4", "a.png"}, "tessarow: frame width in size '0x4' must be at least 1 for --columns\n"},
      {{"-n", "--columns", "--", "SWNE", "-4x4", "a.png"},
       "tessarow: frame width in size '-4x4' must be at least 1 for --columns\n"},
      {{"--blocks", "a,,b", "SWNE", "4x4", "a.png"}, "tessarow: block names 'a,,b'" + blocks},
      {{"--blocks", "walk,walk", "SWNE", "4x4", "a.png"}, "tessarow: block names 'walk,walk'" + blocks},
      {{"--blocks=walk,", "SWNE", "4x4", "a.png"}, "tessarow: block names 'walk,'" + blocks},
      {{"--blocks=walk:0", "SWNE", "4x4", "a.png"}, "tessarow: block names 'walk:0'" + blocks},
      {{"--blocks=walk:9,slash:", "SWNE", "4x4", "a.png"}, "tessarow: block names 'walk:9,slash:'" + blocks},
      {{"--blocks=walk:9,walk:6", "SWNE", "4x4", "a.png"}, "tessarow: block names 'walk:9,walk:6'" + blocks},
      {{"--blocks=:3", "SWNE", "4x4", "a.png"}, "tessarow: block names ':3'" + blocks},
      {{"--blocks=walk:-2", "SWNE", "4x4", "a.png"}, "tessarow: block names 'walk:-2'" + blocks},
      {{"--frame-ms", "0", "SWNE", "4x4", "a.png"}, "tessarow: frame time '0'" + frameMs},
      {{"--frame-ms=1.5", "SWNE", "4x4", "a.png"}, "tessarow: frame time '1.5'" + frameMs},
      {{"--frame-ms=1000000000", "SWNE", "4x4", "a.png"}, "tessarow: frame time '1000000000'" + frameMs},
      {{"--sheet-size", "64", "SWNE", "4x4", "a.png"}, "tessarow: sheet size '64'" + sheetSize},
      {{"--sheet-size", "0x4", "SWNE", "4x4", "a.png"}, "tessarow: sheet size '0x4'" + sheetSize},
      {{"--sheet-size", "22x 38", "SWNE", "4x4", "a.png"}, "tessarow: sheet size '22x 38'" + sheetSize},
      {{"--blocks=", "SWNE", "4x4", "a.png"},
       "tessarow: option '--blocks' needs block names\nTessarow <NESW> <WxH> [filenames...]\n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunTool(dir.path(), c.args);
    EXPECT_EQ(run.status, 255) << testing::PrintToString(c.args);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.png"});
}

TEST(FrameData, PathAndJsonText) {
  const std::pair<const char*, const char*> paths[] = {
      {"hero.png", "hero.json"},           {"art/hero.bmp", "art/hero.json"}, {"hero", "hero.json"},
      {"art.v2/hero", "art.v2/hero.json"}, {".hidden", ".hidden.json"},       {"sheet.json", "sheet.json.json"},
  };
  for (const auto& [output, data] : paths) EXPECT_EQ(FrameDataPath(output), data) << output;
  EXPECT_EQ(JsonString("walk"), "\"walk\"");
  EXPECT_EQ(JsonString("a\"b\\c\n\t\x01\x7f"), "\"a\\\"b\\\\c\\n\\t\\u0001\\u007f\"");
  EXPECT_EQ(JsonString("k\xc3\xa4se"), "\"k\xc3\xa4se\"");  // UTF-8 as it is
  // Bytes that are no UTF-8 (Latin-1, a sequence cut short, overlong, a surrogate) would
  // make the file no JSON at all.
  EXPECT_EQ(JsonString("k\xe4se \xc3 \xc0\xaf \xed\xa0\x80 \xf0\x9f\x98\x80"),
            "\"k\\ufffdse \\ufffd \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd \xf0\x9f\x98\x80\"");
}

}  // namespace
