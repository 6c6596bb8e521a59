// The options, wherever they stand on the command line, run through the built tessarow as a
// user would, with outputs checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/option_table.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Blank;
using testing_support::kOrder;
using testing_support::ListFolder;
using testing_support::PasteRows;
using testing_support::PatternSheet;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::Reordered;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WritePng;

constexpr const char* kUsageLine = "Tessarow <NESW> <WxH> [filenames...]\n";

// The pattern sheet with alpha 0, 128 and 255 in turn across each row, so that both pixel
// rules show.
olc::Sprite TranslucentSheet(int width, int height) {
  olc::Sprite sheet = PatternSheet(width, height);
  const uint8_t alphas[] = {255, 128, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet.pColData[size_t(y * width + x)].a = alphas[(x + y) % 3];
  return sheet;
}

// The sheet as the tool leaves it with its rows already in N, E, S, W order: the tail blank.
olc::Sprite FromNesw(const olc::Sprite& in) {
  olc::Sprite out = Blank(in.width, in.height);
  PasteRows(out, 0, in, 0, in.height / 16 * 16);
  return out;
}

TEST(Options, ErrorsStopBeforeAnyFileIsTouched) {
  TempDir dir;
  WritePng(dir / "a.png", PatternSheet(4, 16));
  const std::string before = ReadBytes(dir / "a.png");
  const std::string usage = kUsageLine;
  auto bad_order = [](const std::string& order) {
    return "tessarow: row order '" + order + "' for --to must hold N, E, S, W once each, e.g. SWEN\n";
  };
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--bogus", "NESW", "4x4", "a.png"}, "tessarow: unknown option '--bogus'\n" + usage},
      {{"-x", "NESW", "4x4", "a.png"}, "tessarow: unknown option '-x'\n" + usage},
      {{"-nqx", "NESW", "4x4", "a.png"}, "tessarow: unknown option '-x'\n" + usage},
      {{"--dry", "NESW", "4x4", "a.png"}, "tessarow: unknown option '--dry'\n" + usage},
      {{"-", "NESW", "4x4", "a.png"},  // not an option: the direction string
       "tessarow: direction string '-' must be four of N, E, S, W, e.g. SWNE\n"},
      {{"--quiet=yes", "NESW", "4x4", "a.png"}, "tessarow: option '--quiet' takes no value\n" + usage},
      {{"-o"}, "tessarow: option '-o' needs a folder\n" + usage},
      {{"--output-dir"}, "tessarow: option '--output-dir' needs a folder\n" + usage},
      {{"--output-dir=", "NESW", "4x4", "a.png"}, "tessarow: option '--output-dir' needs a folder\n" + usage},
      {{"-j"}, "tessarow: option '-j' needs a number\n" + usage},
      {{"-nj"}, "tessarow: option '-j' needs a number\n" + usage},
      {{"-j", "0", "NESW", "4x4", "a.png"}, "tessarow: job count '0' must be a whole number of at least 1\n"},
      {{"--jobs=2x", "NESW", "4x4", "a.png"}, "tessarow: job count '2x' must be a whole number of at least 1\n"},
      {{"-j-3", "NESW", "4x4", "a.png"}, "tessarow: job count '-3' must be a whole number of at least 1\n"},
      {{"-o", "a.png/sub", "NESW", "4x4", "a.png"},
       "tessarow: cannot use output folder 'a.png/sub': not a directory\n"},
      {{"-o", "a.png", "NESW", "4x4", "a.png"}, "tessarow: cannot use output folder 'a.png': not a folder\n"},
      {{"-o", "missing", "nesw", "4x4", "a.png"},  // the arguments are checked first
       "tessarow: direction string 'nesw' must be in upper case: NESW\n"},
      {{"--", "-n", "4x4", "a.png"},  // after "--" nothing is an option
       "tessarow: direction string '-n' must be four of N, E, S, W, e.g. SWNE\n"},
      {{"NESW", "4x4", "a.png", "-x"},  // options stand anywhere
       "tessarow: unknown option '-x'\n" + usage},
      {{"NESW", "4x4", "a.png", "-o"}, "tessarow: option '-o' needs a folder\n" + usage},
      {{"--to"}, "tessarow: option '--to' needs a row order\n" + usage},
      {{"NESW", "4x4", "--to=", "a.png"}, "tessarow: option '--to' needs a row order\n" + usage},
      {{"--to", "NNSW", "NESW", "4x4", "a.png"}, bad_order("NNSW")},  // each letter once
      {{"--to=NES", "NESW", "4x4", "a.png"}, bad_order("NES")},
      {{"NESW", "4x4", "a.png", "--to", "NESWN"}, bad_order("NESWN")},
      {{"--to", "swen", "NESW", "4x4", "a.png"}, "tessarow: row order 'swen' for --to must be in upper case: SWEN\n"},
      {{"--to", "nnsw", "NESW", "4x4", "a.png"}, bad_order("nnsw")},
      {{"--memory", "lots", "NESW", "4x4", "a.png"},
       "tessarow: memory size 'lots' must be a number of bytes, K, M or G, e.g. 512M\n"},
      {{"--to", "NEXW", "NESW", "4x4", "a.png"}, bad_order("NEXW")},
  };
  for (const Case& c : cases) {
    RunResult run = RunTool(dir.path(), c.args);
    std::string shown = testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 255) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    // Each message one line within 80 columns, with names of a usual length.
    EXPECT_LE(run.err.find('\n'), 80u) << shown;
  }
  EXPECT_EQ(ReadBytes(dir / "a.png"), before);
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.png"});
}

// Every message that echoes an argument, an option's value or a name shows a control byte
// in it written out, never as itself, so that no argument can act on the terminal.
TEST(Options, ControlBytesInEchoedArgumentsAreWrittenOut) {
  TempDir dir;
  WritePng(dir / "a.png", PatternSheet(4, 16));
  WritePng(dir / "b\x1b.png", PatternSheet(4, 16));
  testing_support::WriteBytes(dir / "file\x1b", "");
  fs::create_directory(dir / "folder\x1b");
  const std::string esc = "\x1b[31m";
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus" + esc, "NESW", "4x4", "a.png"},
      {"-" + esc, "NESW", "4x4", "a.png"},
      {"--jobs" + esc},
      {"-j", esc, "NESW", "4x4", "a.png"},
      {"--to", esc, "NESW", "4x4", "a.png"},
      {"--to", "swe" + esc, "NESW", "4x4", "a.png"},
      {"--memory", esc, "NESW", "4x4", "a.png"},
      {"--blocks", "a,," + esc, "NESW", "4x4", "a.png"},
      {"-o", "file\x1b", "NESW", "4x4", "a.png"},
      {"-o", "file\x1b/sub", "NESW", "4x4", "a.png"},
      {"NES" + esc, "4x4", "a.png"},
      {"nes" + esc, "4x4", "a.png"},
      {"NESW", "4x" + esc, "a.png"},
      {"NESW", "4x0" + esc, "a.png"},
      {"--data", "NESW", "0x4" + esc, "a.png"},
      {"16x16" + esc, "NESW", "a.png"},
      {"NESW", "4x4", "missing\x1b.png"},
      {"NESW", "4x4", "folder\x1b"},
      {"-o", "out", "NESW", "4x4", "b\x1b.png", "./b\x1b.png"},
  };
  for (const std::vector<std::string>& args : cases) {
    RunResult run = RunTool(dir.path(), args);
    const std::string shown = testing::PrintToString(args);
    EXPECT_NE(run.status, 0) << shown;
    EXPECT_NE(run.err, "") << shown;
    EXPECT_TRUE(std::none_of(run.err.begin(), run.err.end(), [](char c) { return c == '\x1b'; }))
        << shown << ": " << testing::PrintToString(run.err);
    EXPECT_NE(run.err.find("\\x1b"), std::string::npos) << shown << ": " << run.err;
  }
}

// A dry run and a check write nothing, so they make no output folder and do not fail on
// one that a write could not use.
TEST(Options, DryRunAndCheckMakeNoOutputFolder) {
  for (const char* mode : {"-n", "--check"})
    for (const char* out : {"new/a/b", "file/x"}) {
      SCOPED_TRACE(std::string(mode) + " -o " + out);
      TempDir dir;
      WritePng(dir / "a.png", PatternSheet(4, 16));
      testing_support::WriteBytes(dir / "file", "kept");
      RunResult run = RunTool(dir.path(), {mode, "-o", out, "NESW", "4x4", "a.png"});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.png", "file"}));
      EXPECT_EQ(ReadBytes(dir / "file"), "kept");
    }
}

TEST(Options, TooFewArgumentsAfterTheOptionsPrintTheUsage) {
  TempDir dir;
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-q"}, {"-n", "--", kOrder, "16x16"}, {"-o", ".", kOrder, "16x16"}}) {
    RunResult run = RunTool(dir.path(), args);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, std::string("Not enough arguments!\n") + kUsageLine);
    EXPECT_EQ(run.err, "");
  }
}

TEST(Options, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  for (std::vector<std::string> args : {std::vector<std::string>{"-h"}, {"--help"}, {"-q", "--help", "--bogus"}}) {
    RunResult run = RunTool(dir.path(), args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(kUsageLine, 0), 0u) << run.out;
    for (const OptionSpec& option : OptionTable()) EXPECT_NE(run.out.find(OptionHelp(option)), std::string::npos);
    for (const char* text : {"NWSE", "SWEN", "SEWN", "Exit status"})
      EXPECT_NE(run.out.find(text), std::string::npos) << text;
    EXPECT_EQ(run.err, "");
  }
  RunResult run = RunTool(dir.path(), {"--version"});
  EXPECT_EQ(run.status, 0);
  // The version, then what the build was made with: its fast paths and libdeflate's version.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), std::string("tessarow ") + TESSAROW_VERSION + "\n");
  EXPECT_NE(run.out.find("\nbuilt with: "), std::string::npos) << run.out;
  for (const char* feature : {" PNG filters", " mask rule", "libdeflate 1."})
    EXPECT_NE(run.out.find(feature), std::string::npos) << feature << " in " << run.out;
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{});
}

// The manual and the README describe every option the parser takes.
TEST(Options, EveryOptionIsDocumented) {
  const std::string manual = testing_support::ReadBytes(std::string(TESSAROW_SOURCE) + "/docs/tessarow.1");
  const std::string readme = testing_support::ReadBytes(std::string(TESSAROW_SOURCE) + "/README.md");
  for (const OptionSpec& option : OptionTable()) {
    std::string escaped = "\\-\\-";
    for (const char* c = option.name; *c; ++c) escaped += *c == '-' ? std::string("\\-") : std::string(1, *c);
    EXPECT_NE(manual.find(escaped), std::string::npos) << option.name;
    EXPECT_NE(readme.find("`--" + std::string(option.name)), std::string::npos) << option.name;
    if (option.letter) {
      EXPECT_NE(readme.find(std::string("`-") + option.letter), std::string::npos) << option.name;
    }
  }
}

TEST(Options, EveryFormOfTheOptionsRunsTheSamePass) {
  TempDir dir;
  fs::create_directory(dir / "out");
  olc::Sprite sheet = PatternSheet(4, 16);
  const std::vector<std::string> cases[] = {
      {"-o", "out", kOrder, "4x4", "a.png"},
      {"--output-dir=out", "-j1", "--", kOrder, "4x4", "a.png"},
      {"-qj", "2", "-oout", "--jobs", "3", "--no-window", kOrder, "4x4", "a.png"},
      {"--output-dir", "out/", "--quiet", "-j64", kOrder, "4x4", "a.png"},
  };
  for (const std::vector<std::string>& args : cases) {
    WritePng(dir / "a.png", sheet);
    fs::remove(dir / "out" / "a.png");
    RunResult run = RunTool(dir.path(), args);
    std::string shown = testing::PrintToString(args);
    EXPECT_EQ(run.status, 0) << shown << run.err;
    EXPECT_EQ(run.out, "Done!\n") << shown;
    EXPECT_EQ(run.err, "") << shown;
    EXPECT_EQ(ReadImage(dir / "out" / "a.png"), Reordered(sheet)) << shown;
    EXPECT_EQ(ReadImage(dir / "a.png"), sheet) << shown;
  }
}

TEST(Options, StandAnywhereUntilDoubleDash) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(4, 16);
  const std::vector<std::string> files = {"a.png", "-n", "--help", "-", "-o", "out/a.png"};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> reordered;  // the files that end up reordered; the rest are kept
  } cases[] = {
      {{kOrder, "4x4", "a.png", "-n"}, {}},  // a dry run, not a file named -n
      {{kOrder, "4x4", "a.png", "-o", "out"}, {"out/a.png"}},
      {{kOrder, "-o", "out", "4x4", "a.png"}, {"out/a.png"}},
      {{kOrder, "4x4", "a.png", "--output-dir=out", "-q"}, {"out/a.png"}},
      {{kOrder, "4x4", "a.png", "-nqj2"}, {}},
      // After "--" nothing is an option, and a lone "-" never is: they name files.
      {{kOrder, "4x4", "--", "-n", "--help", "-"}, {"-n", "--help", "-"}},
      {{"-q", kOrder, "--", "4x4", "-o"}, {"-o"}},
      {{kOrder, "4x4", "./-n", "-"}, {"-n", "-"}},
  };
  for (const Case& c : cases) {
    fs::create_directory(dir / "out");
    for (const std::string& file : files) WritePng(dir / file, sheet);
    RunResult run = RunTool(dir.path(), c.args);
    std::string shown = testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 0) << shown << run.err;
    EXPECT_EQ(run.out, "Done!\n") << shown;
    for (const std::string& file : files) {
      bool reordered = std::find(c.reordered.begin(), c.reordered.end(), file) != c.reordered.end();
      EXPECT_EQ(ReadImage(dir / file), reordered ? Reordered(sheet) : sheet) << shown << " " << file;
    }
  }
}

TEST(Options, OutputDirLeavesTheInputsAndKeepsTheBaseNameRule) {
  TempDir dir;
  fs::create_directories(dir / "out" / "art");
  fs::create_directory(dir / "art");
  olc::Sprite a = PatternSheet(12, 32), b = PatternSheet(5, 16), c = PatternSheet(8, 16);
  WritePng(dir / "a.png", a);
  WritePng(dir / "C:\\art\\b.png", b);
  WritePng(dir / "art" / "c.png", c);
  RunResult run = RunTool(dir.path(), {"-o", "out", kOrder, "4x4", "a.png", "C:\\art\\b.png", "art/c.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(ReadImage(dir / "out" / "a.png"), Reordered(a));
  EXPECT_EQ(ReadImage(dir / "out" / "b.png"), Reordered(b));
  EXPECT_EQ(ReadImage(dir / "out" / "art" / "c.png"), Reordered(c));
  EXPECT_EQ(ReadImage(dir / "a.png"), a);
  EXPECT_EQ(ReadImage(dir / "C:\\art\\b.png"), b);
  EXPECT_EQ(ReadImage(dir / "art" / "c.png"), c);
  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"C:\\art\\b.png", "a.png", "art", "out"}));
  EXPECT_EQ(ListFolder(dir / "out"), (std::vector<std::string>{"a.png", "art", "b.png"}));
}

TEST(Options, DryRunReportsEverySheetAndWritesNothing) {
  TempDir dir;
  WritePng(dir / "a.png", PatternSheet(12, 32));
  WritePng(dir / "tall.png", TranslucentSheet(5, 40));  // two blocks and a tail
  WritePng(dir / "low.png", PatternSheet(3, 15));       // no whole block
  testing_support::WriteBytes(dir / "bad.png", "not an image");
  const std::vector<std::string> before = ListFolder(dir.path());
  const std::string bytes = ReadBytes(dir / "tall.png");

  // Messages come in command-line order, each report fitted to 80 columns; a sheet with no whole block is refused as it
  // would be in a real run; the last line names the sheet that needs the most memory.
  RunResult run =
      RunTool(dir.path(), {"-n", "--memory", "64M", kOrder, "4x4", "a.png", "tall.png", "bad.png", "low.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err,
            "tessarow: dry run: 'a.png' -> 'a.png': 12 x 32, 2 blocks\n"
            "tessarow: dry run: 'tall.png' -> 'tall.png': 5 x 40, 2 blocks; not a whole "
            "number of 4 x 4 frames wide; rows 32-39 are not in a whole block and left "
            "blank (--keep-tail copies them); 54 partly transparent pixels are dropped "
            "(--copy-alpha keeps them)\n"
            "tessarow: cannot read 'bad.png': not a readable image\n"
            "tessarow: 'low.png' is 15 pixels high, less than one block of four 4-pixel rows; not written\n"
            "tessarow: dry run: the largest sheet, 'a.png', needs 1 MiB (budget 64 MiB)\n");
  EXPECT_EQ(ListFolder(dir.path()), before);
  EXPECT_EQ(ReadBytes(dir / "tall.png"), bytes);

  // The options that avoid a loss take it out of the report; -q does not shorten it.
  fs::create_directory(dir / "out");
  run = RunTool(dir.path(), {"--dry-run", "-q", "--keep-tail", "--copy-alpha", "--memory=1G", "-o", "out", kOrder,
                             "4x4", "tall.png"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "tessarow: dry run: 'tall.png' -> 'out/tall.png': 5 x 40, 2 blocks; not a whole "
            "number of 4 x 4 frames wide\n"
            "tessarow: dry run: the largest sheet, 'tall.png', needs 1 MiB (budget 1024 MiB)\n");
  EXPECT_EQ(ListFolder(dir / "out"), std::vector<std::string>{});
}

TEST(Options, CopyAlphaKeepsEveryPixelAndLaterSlotsWin) {
  TempDir dir;
  olc::Sprite sheet = TranslucentSheet(6, 32);
  struct Case {
    const char* directions;
    // Output row slot k holds input slot from[k], or nothing for -1.
    int from[4];
  } cases[] = {
      {"NESW", {0, 1, 2, 3}},
      {"SWNE", {2, 3, 0, 1}},
      {"WNES", {1, 2, 3, 0}},
      {"NNSS", {1, -1, 3, -1}},  // the later slot replaces the earlier, transparent pixels too
  };
  for (const Case& c : cases) {
    WritePng(dir / "s.png", sheet);
    RunResult run = RunTool(dir.path(), {"--copy-alpha", c.directions, "6x4", "s.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    olc::Sprite expected = Blank(6, 32);
    for (int block = 0; block < 2; ++block)
      for (int k = 0; k < 4; ++k)
        if (c.from[k] >= 0) PasteRows(expected, block * 16 + k * 4, sheet, block * 16 + c.from[k] * 4, 4);
    EXPECT_EQ(ReadImage(dir / "s.png"), expected) << c.directions;
  }
}

TEST(Options, KeepTailCopiesTheRowsBelowTheLastBlockUnderThePixelRule) {
  TempDir dir;
  olc::Sprite sheet = TranslucentSheet(5, 42);  // two blocks of 16 rows, then 10 rows
  olc::Sprite masked = sheet;
  for (olc::Pixel& p : masked.pColData)
    if (p.a != 255) p = olc::BLANK;

  olc::Sprite expected = Reordered(sheet);
  PasteRows(expected, 32, masked, 32, 10);
  WritePng(dir / "s.png", sheet);
  RunResult run = RunTool(dir.path(), {"--keep-tail", kOrder, "5x4", "s.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "s.png"), expected);

  expected = Reordered(sheet, kOrder, 4, true);
  PasteRows(expected, 32, sheet, 32, 10);
  WritePng(dir / "s.png", sheet);
  run = RunTool(dir.path(), {"--keep-tail", "--copy-alpha", kOrder, "5x4", "s.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "s.png"), expected);

  // --lossless is both options at once.
  WritePng(dir / "s.png", sheet);
  run = RunTool(dir.path(), {"--lossless", kOrder, "5x4", "s.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Nothing is lost, but the last frame row is cut short.
  EXPECT_EQ(run.err,
            "tessarow: note: 1 sheet is not a whole number of 5 x 4 frames wide or high; -n "
            "shows which\n");
  EXPECT_EQ(ReadImage(dir / "s.png"), expected);

  // A sheet lower than one block is a frame size too tall for it, even with --keep-tail.
  olc::Sprite low = TranslucentSheet(4, 12);
  WritePng(dir / "low.png", low);
  run = RunTool(dir.path(), {"--keep-tail", "--copy-alpha", kOrder, "5x4", "low.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessarow: 'low.png' is 12 pixels high, less than one block of four 4-pixel rows; not written\n");
  EXPECT_EQ(ReadImage(dir / "low.png"), low);
}

// Every target order, from two input orders, against the rows placed by hand; and each
// target order read back as the input order gives the sheet it came from.
TEST(Options, ToWritesTheRowsInTheOrderItNames) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(5, 36);  // two blocks of 4-pixel rows and a 4-row tail
  std::string order = "NESW";
  do {
    for (const std::string input : {"NWSE", "SWEN"}) {
      olc::Sprite expected = Blank(5, 36);
      for (int block = 0; block < 2; ++block)
        for (int c = 0; c < 4; ++c)
          PasteRows(expected, block * 16 + int(order.find(input[c])) * 4, sheet, block * 16 + c * 4, 4);
      WritePng(dir / "s.png", sheet);
      RunResult run = RunTool(dir.path(), {input, "4x4", "s.png", "--to", order});
      EXPECT_EQ(run.status, 0) << order << run.err;
      EXPECT_EQ(ReadImage(dir / "s.png"), expected) << input << " --to " << order;
    }
    WritePng(dir / "s.png", sheet);
    RunResult there = RunTool(dir.path(), {"--to=" + order, "NESW", "4x4", "s.png"});
    RunResult back = RunTool(dir.path(), {order, "4x4", "s.png"});
    EXPECT_EQ(there.status + back.status, 0) << order << there.err << back.err;
    EXPECT_EQ(ReadImage(dir / "s.png"), FromNesw(sheet)) << order;
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
