// --stack: the run's sheets, each reordered, drawn over one another into one file, held
// against Pillow's Image.alpha_composite of the same layers reordered by Pillow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Blank;
using testing_support::kLimitsAddressSpace;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WritePng;

// argv: directions, to, frame thickness, columns (0/1), lossless (0/1), expected, layers...
// Each layer's blocks reordered row by row (columns: on the layer turned on its side), the
// pixels the mask rule leaves out made blank, then each composited over the ones before;
// partial.png marks where a layer over the first is partly transparent.
constexpr const char* kOracle = R"(
import sys
from PIL import Image
directions, to, thick, columns, lossless, expected = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5] == "1", sys.argv[6]
def reordered(path):
    im = Image.open(path).convert("RGBA")
    if columns: im = im.transpose(Image.Transpose.TRANSPOSE)
    out = Image.new("RGBA", im.size, (0, 0, 0, 0))
    blocks = im.height // thick // 4
    for b in range(blocks):
        for c in range(4):
            row = im.crop((0, (4 * b + c) * thick, im.width, (4 * b + c + 1) * thick))
            out.paste(row, (0, (4 * b + to.index(directions[c])) * thick))
    if lossless:
        out.paste(im.crop((0, 4 * blocks * thick, im.width, im.height)), (0, 4 * blocks * thick))
    else:
        out.putdata([p if p[3] == 255 else (0, 0, 0, 0) for p in out.getdata()])
    if columns: out = out.transpose(Image.Transpose.TRANSPOSE)
    return out
layers = [reordered(path) for path in sys.argv[7:]]
stack = layers[0]
for layer in layers[1:]:
    stack = Image.alpha_composite(stack, layer)
stack.save(expected)
# Where some layer drawn over another is partly transparent: alpha 255 in partial.png.
partial = Image.new("RGBA", stack.size, (0, 0, 0, 0))
partial.putdata([(0, 0, 0, 255 if any(0 < a < 255 for a in alphas) else 0)
                 for alphas in zip(*[layer.getdata(3) for layer in layers[1:]])])
partial.save("partial.png")
)";

olc::Sprite Layer(int width, int height, unsigned seed) {
  olc::Sprite layer = Blank(width, height);
  std::mt19937 random(seed);
  const uint8_t alphas[] = {0, 0, 255, 1, 77, 128, 254};
  for (olc::Pixel& p : layer.pColData)
    p = olc::Pixel(uint8_t(random()), uint8_t(random()), uint8_t(random()), alphas[random() % 7]);
  return layer;
}

TEST(Stack, LayersAreDrawnOverOneAnotherAsPillowComposesThem) {
  TempDir dir;
  WriteBytes(dir / "oracle.py", kOracle);
  const struct {
    const char* directions;
    const char* to;
    int frameWidth, frameHeight;
    bool columns, lossless;
  } cases[] = {
      {"WNES", "NESW", 8, 8, false, true},  {"SWEN", "WNES", 6, 4, false, true}, {"ESWN", "NESW", 4, 6, true, true},
      {"WNES", "SWEN", 8, 8, false, false}, {"ESWN", "NESW", 6, 4, true, false},
  };
  unsigned seed = 1;
  for (const auto& c : cases) {
    const int thick = c.columns ? c.frameWidth : c.frameHeight;
    const int lines = 8 * thick + thick / 2, along = 21;
    std::vector<std::string> args = {"--no-window", "--stack", "stacked.png", "--to", c.to};
    if (c.columns) args.push_back("--columns");
    if (c.lossless) args.push_back("--lossless");
    args.insert(args.end(), {c.directions, std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight)});
    std::string command = "/usr/bin/python3 oracle.py " + std::string(c.directions) + " " + c.to + " " +
                          std::to_string(thick) + (c.columns ? " 1" : " 0") + (c.lossless ? " 1" : " 0") +
                          " expected.png";
    for (const char* name : {"body.png", "hair.png", "hat.png"}) {
      WritePng(dir / name, c.columns ? Layer(lines, along, seed++) : Layer(along, lines, seed++));
      args.push_back(name);
      command += std::string(" ") + name;
    }
    const std::string shown = testing::PrintToString(args);
    const RunResult run = RunTool(dir.path(), args);
    ASSERT_EQ(run.status, 0) << shown << run.err;
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + command).c_str()), 0) << command;
    const olc::Sprite stacked = ReadImage(dir / "stacked.png"), expected = ReadImage(dir / "expected.png"),
                      partial = ReadImage(dir / "partial.png");
    ASSERT_EQ(stacked.width, expected.width) << shown;
    ASSERT_EQ(stacked.height, expected.height) << shown;
    int partlyOff = 0;
    for (size_t i = 0; i < expected.pColData.size(); ++i) {
      const olc::Pixel e = expected.pColData[i], s = stacked.pColData[i];
      // Exact where every layer over the first is clear or opaque; where one is partly
      // transparent, Pillow's rounding and the exact one may differ by one.
      const int most = partial.pColData[i].a ? 1 : 0;
      const int off = std::max({std::abs(e.r - s.r), std::abs(e.g - s.g), std::abs(e.b - s.b), std::abs(e.a - s.a)});
      ASSERT_LE(off, most) << shown << " pixel " << i << ": " << s << ", Pillow " << e;
      partlyOff += off;
    }
    EXPECT_LT(partlyOff, int(expected.pColData.size()) / 10) << shown;
  }
}

// A layer of another size, or one that cannot be read, stops the stack before anything is
// written; --stack names the one output, whatever the inputs' names.
TEST(Stack, RefusesLayersItCannotStack) {
  TempDir dir;
  WritePng(dir / "body.png", Layer(16, 32, 1));
  WritePng(dir / "hair.png", Layer(16, 40, 2));
  WriteBytes(dir / "broken.png", "not an image");
  RunResult run =
      RunTool(dir.path(), {"--no-window", "-o", "out", "--stack", "x.png", "NESW", "4x4", "body.png", "hair.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot stack 'hair.png', 16 x 40, on 'body.png', 16 x 32"), std::string::npos) << run.err;
  run = RunTool(dir.path(), {"--no-window", "-o", "out", "--stack", "x.png", "NESW", "4x4", "body.png", "broken.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot read 'broken.png'"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "out/x.png"));
  // Two layers of one name in different folders are no clash under -o: there is one output.
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  WritePng(dir / "a/walk.png", Layer(16, 32, 3));
  WritePng(dir / "b/walk.png", Layer(16, 32, 4));
  run = RunTool(dir.path(),
                {"--no-window", "-o", "out", "--stack", "x.png", "--data", "NESW", "4x4", "a/walk.png", "b/walk.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "out/x.png").width, 16);
  EXPECT_TRUE(fs::exists(dir / "out/x.json"));
  EXPECT_FALSE(fs::exists(dir / "out/a"));
}

// The rules of a run hold for the stack's layers: --sheet-size (a walk leaves other sizes
// out, a layer named is refused), what the mask rule and the blocks lose is said, the
// memory the stack needs is checked before anything is decoded, and any number of layers
// can be stacked whatever the limit of open files.
TEST(Stack, LayersFollowTheRulesOfARun) {
  TempDir dir;
  fs::create_directories(dir / "walk/many");
  WritePng(dir / "walk/body.png", Layer(16, 40, 1));
  WritePng(dir / "walk/tall.png", Layer(16, 48, 2));
  const olc::Sprite opaque = Blank(4, 16);
  for (int k = 0; k < 60; ++k) WritePng(dir / "walk/many" / (std::to_string(k) + ".png"), opaque);
  olc::Sprite huge = Blank(4096, 4096);
  WritePng(dir / "huge.png", huge);
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* limit;
    int status;
    std::vector<const char*> said;
    bool written;
  } cases[] = {
      {"a layer of another size named",
       {"--sheet-size", "16x40", "--stack", "x.png", "NESW", "4x4", "walk/body.png", "walk/tall.png"},
       "",
       1,
       {"'walk/tall.png' is 16 x 48 pixels, not the --sheet-size 16x40; not written"},
       false},
      {"a layer of another size found",
       {"-r", "--exclude", "many", "--sheet-size", "16x40", "--stack", "x.png", "NESW", "4x4", "walk"},
       "",
       0,
       {"skipped 1 image of another size than --sheet-size 16x40, e.g. 'walk/tall.png'"},
       true},
      {"losses",
       {"--stack", "x.png", "NESW", "4x4", "walk/body.png", "walk/body.png"},
       "",
       0,
       {"2 of 2 sheets lost", "partly transparent pixels (--copy-alpha or --lossless keeps them)",
        "2 of 2 sheets lost 16 non-blank pixel rows below their blocks"},
       true},
      {"losses in a dry run",
       {"-n", "--stack", "x.png", "NESW", "4x4", "walk/body.png", "walk/body.png"},
       "",
       0,
       {"rows 32-39 are not in a whole block and left blank", "partly transparent pixels are dropped", "needs 1 MiB"},
       false},
      {"more layers than open files",
       {"-r", "--stack", "x.png", "NESW", "4x4", "walk/many"},
       "ulimit -n 32",
       0,
       {},
       true},
      {"too large for the memory",
       {"--stack", "x.png", "NESW", "4x4", "huge.png", "huge.png"},
       kLimitsAddressSpace ? "ulimit -v 250000" : "",
       1,
       {"cannot read 'huge.png': too large for the memory budget"},
       false},
  };
  for (const auto& c : cases) {
    // Without an address-space limit the stack simply fits.
    if (!kLimitsAddressSpace && std::string(c.what) == "too large for the memory") continue;
    const RunResult run = RunTool(dir.path(), c.args, "", c.limit);
    const std::string err = std::regex_replace(run.err, std::regex("\\s+"), " ");
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    for (const char* said : c.said) EXPECT_NE(err.find(said), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(fs::exists(dir / "x.png"), c.written) << c.what;
    fs::remove(dir / "x.png");
  }
}

}  // namespace
