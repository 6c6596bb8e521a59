// Warnings and the progress line: printed for a person at a terminal, never into a pipe or
// a file, and never with -q. Runs the built tessarow with standard error a pseudo-terminal.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PatternSheet;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::RunToolInTerminal;
using testing_support::TempDir;
using testing_support::WritePng;

// What a terminal shows after receiving `text`: "\r" goes back to the start of the line,
// later characters overwrite earlier ones; trailing spaces are dropped.
std::vector<std::string> Screen(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  size_t column = 0;
  auto finish = [&] {
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(line);
    line.clear();
    column = 0;
  };
  for (char c : text) {
    if (c == '\n') finish();
    else if (c == '\r') column = 0;
    else {
      if (column < line.size()) line[column] = c;
      else line.push_back(c);
      ++column;
    }
  }
  finish();
  return lines;
}

// Sheets for every kind of warning, frame height 4: whole.png and other.png hold whole
// blocks of opaque pixels; tail.png has 8 rows below its block; alpha.png has three partly
// transparent pixels in its block and one more in its tail, which is not drawn; x\s.png and
// y\s.png share the output name s.png.
void WriteSheets(const TempDir& dir) {
  WritePng(dir / "whole.png", PatternSheet(4, 16));
  WritePng(dir / "other.png", PatternSheet(8, 32));
  WritePng(dir / "tail.png", PatternSheet(4, 24));
  olc::Sprite alpha = PatternSheet(4, 20);
  alpha.pColData[0].a = 128;
  alpha.pColData[1].a = 1;
  alpha.pColData[22].a = 254;
  alpha.pColData[23].a = 0;   // fully transparent: nothing is lost
  alpha.pColData[70].a = 99;  // row 17, below the block
  WritePng(dir / "alpha.png", alpha);
  WritePng(dir / "x\\s.png", PatternSheet(4, 16));
  WritePng(dir / "y\\s.png", PatternSheet(8, 16));
}

TEST(Warnings, EachAppearsOnATerminalWhenItShouldAndNotOtherwise) {
  TempDir dir;
  fs::create_directory(dir / "out");
  // What is lost is summed up for the whole run, one line for each kind, fitted to the
  // terminal (80 columns when it does not say), after every sheet is written.
  const std::string rows =
      "tessarow: 1 of 1 sheet lost 8 non-blank pixel rows below their blocks\n"
      "  (--keep-tail or --lossless keeps them)\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-o", "out", "NESW", "4x4", "whole.png", "other.png"}, ""},
      {{"-o", "out", "NESW", "4x4", "tail.png"}, rows},
      {{"-o", "out", "--keep-tail", "NESW", "4x4", "tail.png"}, ""},
      {{"-o", "out", "NESW", "4x4", "alpha.png"},
       "tessarow: 1 of 1 sheet lost 3 partly transparent pixels\n"
       "  (--copy-alpha or --lossless keeps them)\n"
       "tessarow: 1 of 1 sheet lost 4 non-blank pixel rows below their blocks\n"
       "  (--keep-tail or --lossless keeps them)\n"},
      {{"-o", "out", "--keep-tail", "NESW", "4x4", "alpha.png"},  // the tail's pixel counts too
       "tessarow: 1 of 1 sheet lost 4 partly transparent pixels\n"
       "  (--copy-alpha or --lossless keeps them)\n"},
      {{"-o", "out", "--copy-alpha", "--keep-tail", "NESW", "4x4", "alpha.png"}, ""},
      {{"-o", "out", "--lossless", "NESW", "4x4", "alpha.png"}, ""},
      {{"NESW", "4x4", "x\\s.png", "tail.png", "y\\s.png"},
       "tessarow: warning: 'x\\s.png': its output 's.png' is also written for the later\n"
       "  'y\\s.png', which wins\n"
       "tessarow: warning: 'tail.png': this input file is replaced by a reordered sheet\n"
       "  (-o DIR keeps the inputs)\n"
       "tessarow: 1 of 3 sheets lost 8 non-blank pixel rows below their blocks\n"
       "  (--keep-tail or --lossless keeps them)\n"},
      // s.png, left by the run before, is no input: said at a terminal and elsewhere
      {{"NESW", "4x4", "x\\s.png"}, "tessarow: warning: replaced 's.png', which is not one of the inputs\n"},
      {{"NESW", "4x4", "x\\s.png", "whole.png", "other.png"},
       "tessarow: warning: 'whole.png': this input file and 1 more are replaced by\n"
       "  reordered sheets (-o DIR keeps the inputs)\n"
       "tessarow: warning: replaced 's.png', which is not one of the inputs\n"},
      {{"-n", "--memory", "1G", "NESW", "4x4", "whole.png"},
       "tessarow: dry run: 'whole.png' -> 'whole.png': 4 x 16, 1 block\n"
       "tessarow: dry run: the largest sheet, 'whole.png', needs 1 MiB (budget 1024 MiB)\n"
       "tessarow: warning: 'whole.png': this input file would be replaced by a reordered\n"
       "  sheet (-o DIR keeps the inputs)\n"},
      {{"-q", "NESW", "4x4", "tail.png", "alpha.png", "x\\s.png"}, ""},
  };
  for (const Case& c : cases) {
    WriteSheets(dir);
    RunResult run = RunToolInTerminal(dir.path(), c.args);
    std::string shown = testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_EQ(run.out, "Done!\n") << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    for (const std::string& line : Screen(run.err)) EXPECT_LE(line.size(), 80u) << line;
  }

  // Into a file, only the warnings about files the run reads are left out: someone else's
  // file replaced and what is lost are still said, each on one line.
  WriteSheets(dir);
  RunResult run = RunTool(dir.path(), {"NESW", "4x4", "tail.png", "alpha.png", "x\\s.png"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "tessarow: warning: replaced 's.png', which is not one of the inputs\n"
            "tessarow: 1 of 3 sheets lost 3 partly transparent pixels "
            "(--copy-alpha or --lossless keeps them)\n"
            "tessarow: 2 of 3 sheets lost 12 non-blank pixel rows below their blocks "
            "(--keep-tail or --lossless keeps them)\n");
  WriteSheets(dir);
  EXPECT_EQ(RunTool(dir.path(), {"-q", "NESW", "4x4", "tail.png", "alpha.png", "x\\s.png"}).err, "");
}

// A message is broken to fit the terminal's own width; in a pipe it is one line, whatever
// its length, for grep.
TEST(Warnings, FitTheTerminalsWidthAndStayWholeInAPipe) {
  TempDir dir;
  fs::create_directory(dir / "out");
  const std::vector<std::string> args = {"-o", "out", "NESW", "4x4", "alpha.png"};
  const std::string pixels =
      "tessarow: 1 of 1 sheet lost 3 partly transparent pixels (--copy-alpha or --lossless keeps them)";
  WriteSheets(dir);
  RunResult run = RunToolInTerminal(dir.path(), args, 120);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), pixels + "\n");
  WriteSheets(dir);
  run = RunToolInTerminal(dir.path(), args, 50);
  EXPECT_EQ(run.err.substr(0, run.err.find("tessarow: 1 of 1 sheet lost 4")),
            "tessarow: 1 of 1 sheet lost 3 partly transparent\n  pixels\n  (--copy-alpha or --lossless keeps them)\n");
  for (const std::string& line : Screen(run.err)) EXPECT_LE(line.size(), 50u) << line;
  WriteSheets(dir);
  run = RunTool(dir.path(), args);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), pixels + "\n");
}

// A sheet that is not a whole number of frames wide or high is still reordered by its frame
// rows, but is named in its dry-run line, and a run says how many there were, once,
// wherever standard error goes.
TEST(Grid, SheetsThatDoNotFitTheFramesAreNamedAndCountedOnce) {
  TempDir dir;
  const std::vector<std::string> sheets = {"fit.png", "wide.png", "high.png", "both.png"};
  auto write_sheets = [&] {
    WritePng(dir / "fit.png", PatternSheet(8, 16));
    WritePng(dir / "wide.png", PatternSheet(6, 16));
    WritePng(dir / "high.png", PatternSheet(8, 18));  // one block and 2 rows of a frame row
    WritePng(dir / "both.png", PatternSheet(6, 18));
  };
  write_sheets();
  std::vector<std::string> args = {"-n", "--lossless", "NESW", "4x4"};
  args.insert(args.end(), sheets.begin(), sheets.end());
  RunResult run = RunTool(dir.path(), args);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.substr(0, run.err.find("tessarow: dry run: the largest")),
            "tessarow: dry run: 'fit.png' -> 'fit.png': 8 x 16, 1 block\n"
            "tessarow: dry run: 'wide.png' -> 'wide.png': 6 x 16, 1 block; not a whole number "
            "of 4 x 4 frames wide\n"
            "tessarow: dry run: 'high.png' -> 'high.png': 8 x 18, 1 block; not a whole number "
            "of 4 x 4 frames high\n"
            "tessarow: dry run: 'both.png' -> 'both.png': 6 x 18, 1 block; not a whole number "
            "of 4 x 4 frames wide or high\n");

  struct Case {
    std::string size;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {"4x4", {}, "tessarow: note: 3 sheets are not a whole number of 4 x 4 frames wide or high; -n shows which\n"},
      {"2x4", {}, "tessarow: note: 2 sheets are not a whole number of 2 x 4 frames wide or high; -n shows which\n"},
      {"0x4", {}, "tessarow: note: 2 sheets are not a whole number of 0 x 4 frames wide or high; -n shows which\n"},
      {"4x2", {}, "tessarow: note: 2 sheets are not a whole number of 4 x 2 frames wide or high; -n shows which\n"},
      {"2x2", {}, ""},
      {"4x4", {"-q"}, ""},
  };
  std::vector<std::string> outputs;
  for (const Case& c : cases) {
    write_sheets();
    std::vector<std::string> run_args = c.options;
    run_args.insert(run_args.end(), {"--lossless", "NESW", c.size});
    run_args.insert(run_args.end(), sheets.begin(), sheets.end());
    run = RunTool(dir.path(), run_args);
    EXPECT_EQ(run.status, 0) << c.size;
    EXPECT_EQ(run.err, c.err) << c.size;
    // The frame width takes no part in the reorder.
    if (c.size.back() == '4') outputs.push_back(ReadBytes(dir / "both.png"));
  }
  for (const std::string& output : outputs) EXPECT_EQ(output, outputs.front());
}

TEST(Progress, OneLineOnATerminalErasedAtTheEnd) {
  TempDir dir;
  fs::create_directory(dir / "art");
  fs::create_directories(dir / "out" / "art");
  fs::create_directory(dir / "x\\nowhere");
  // Frames 1 pixel wide, so that sheets of every width fit them.
  std::vector<std::string> args = {"-o", "out", "SWNE", "1x4"};
  for (int i = 0; i < 6; ++i) {
    std::string name = "art/s";  // built up in steps: "literal" + string upsets g++ 12 here
    name += std::to_string(i);
    name += ".png";
    WritePng(dir / name, PatternSheet(4 + i, 16));
    args.push_back(name);
  }
  args.push_back("missing.png");
  WritePng(dir / "x\\nowhere" / "s.png", PatternSheet(4, 16));
  testing_support::WriteBytes(dir / "out" / "nowhere", "");
  args.push_back("x\\nowhere/s.png");  // written to out/nowhere/s.png: not a folder

  RunResult run = RunToolInTerminal(dir.path(), args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  // The line is drawn at the start, then at most ten times a second.
  EXPECT_EQ(run.err.rfind("\rtessarow: 0/8 sheets done, 0.0 s", 0), 0u) << run.err;
  // Messages stand on lines of their own, and nothing is left of the progress line.
  EXPECT_EQ(Screen(run.err), (std::vector<std::string>{
                                 "tessarow: cannot read 'missing.png': no such file",
                                 "tessarow: cannot write 'out/nowhere/s.png': 'out/nowhere' is not a folder",
                             }));
  for (size_t i = 4; i < 10; ++i) EXPECT_EQ(ReadImage(dir / "out" / args[i]).width, int(i)) << args[i];

  // Not with -q, not for a few sheets, and not when standard error is not a terminal.
  args.pop_back();
  args.pop_back();
  std::vector<std::string> quiet = args, few(args.begin(), args.begin() + 7);
  quiet.insert(quiet.begin(), "-q");
  EXPECT_EQ(RunToolInTerminal(dir.path(), quiet).err, "");
  EXPECT_EQ(RunToolInTerminal(dir.path(), few).err, "");
  EXPECT_EQ(RunTool(dir.path(), args).err, "");
}

}  // namespace
