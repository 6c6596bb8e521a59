// Runs the built tessarow in a temporary folder, as a user would, and checks decoded outputs.
#include <gtest/gtest.h>

#include "codec/sheet_save.h"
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

// Each test writes pattern sheets into a fresh temporary folder, runs the tool there, and compares
// the exit status, both output streams and the decoded files with what Reordered computes from the
// sheet still in memory. That copy matters, since a run without -o often replaces its own input.
// Three statuses recur: 0 for success, 1 when the run went through but some sheet failed, and 255
// when the arguments were refused before any sheet was touched. The usage text below belongs to
// the last kind and is expected on standard output, with standard error empty.
constexpr const char* kUsage = "Not enough arguments!\nTessarow <NESW> <WxH> [filenames...]\n";

TEST(EndToEnd, TooFewArgumentsPrintTheUsage) {
  TempDir dir;
  // The first element spells out its type because the bare braces after it give the compiler
  // nothing to deduce from. The last case has a good order and size, so it is the lack of a
  // filename alone that brings up the usage.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"SWNE"}, {"SWNE", "16x16"}}) {
    RunResult run = RunTool(dir.path(), args);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "");
  }
}

TEST(EndToEnd, MalformedArgumentsStopBeforeAnyFileIsTouched) {
  // One folder serves all the cases, since none of them may change a.png; the byte comparison
  // after the loop covers them together.
  TempDir dir;
  WritePng(dir / "a.png", PatternSheet(4, 16));
  std::string before = ReadBytes(dir / "a.png");
  struct Case {
    std::string directions, size, message;
  } cases[] = {
      {"nesw", "4x4", "tessarow: direction string 'nesw' must be in upper case: NESW\n"},
      {"nesx", "4x4", "tessarow: direction string 'nesx' must be four of N, E, S, W, e.g. SWNE\n"},
      {"NESWN", "4x4", "tessarow: direction string 'NESWN' must be four of N, E, S, W, e.g. SWNE\n"},
      {"NESW", "4X4", "tessarow: size '4X4' must be WIDTHxHEIGHT in whole pixels, e.g. 64x64\n"},
      {"NESW", "4x", "tessarow: size '4x' must be WIDTHxHEIGHT in whole pixels, e.g. 64x64\n"},
      {"NESW", "4x0", "tessarow: frame height in size '4x0' must be at least 1\n"},
      {"64x64", "NWSE", "tessarow: direction string first, then the size: 'NWSE' '64x64', not '64x64' 'NWSE'\n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunTool(dir.path(), {c.directions, c.size, "a.png"});
    EXPECT_EQ(run.status, 255) << c.size;
    // Not even "Done!" may appear: a refused run stops before the point where that is printed.
    EXPECT_EQ(run.out, "") << c.size;
    EXPECT_EQ(run.err, c.message);
  }
  EXPECT_EQ(ReadBytes(dir / "a.png"), before);
}

TEST(EndToEnd, ReordersEverySheetInPlacePixelExact) {
  TempDir dir;
  // With 3x4 frames a block is four rows of 4 pixels, 16 high. The 32 rows of a are two whole
  // blocks; the 40 rows of b are two blocks and 8 rows over, the 8 in the message below.
  olc::Sprite a = PatternSheet(12, 32), b = PatternSheet(6, 40);  // b has a blank tail
  WritePng(dir / "a.png", a);
  WritePng(dir / "b.png", b);
  RunResult run = RunTool(dir.path(), {kOrder, "3x4", "a.png", "b.png"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Done!\n");
  // What is lost is said whatever standard error is.
  EXPECT_EQ(run.err,
            "tessarow: 1 of 2 sheets lost 8 non-blank pixel rows below their blocks "
            "(--keep-tail or --lossless keeps them)\n");
  EXPECT_EQ(ReadImage(dir / "a.png"), Reordered(a));
  EXPECT_EQ(ReadImage(dir / "b.png"), Reordered(b));
  // The exact listing also shows that no temporary file stays behind.
  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.png", "b.png"}));
}

TEST(EndToEnd, EachInputRowGoesToTheSlotOfItsLetter) {
  TempDir dir;
  // Two blocks of 3-pixel rows and a tail of 5; every seventh pixel translucent.
  olc::Sprite sheet = PatternSheet(7, 2 * 12 + 5);
  // The sheet is 7 pixels wide, so a step of 7 marks the first pixel of each row, and a row that
  // moved without its alpha would show.
  for (size_t i = 0; i < sheet.pColData.size(); i += 7) sheet.pColData[i].a = 128;
  // The last two orders repeat letters and must be accepted as well, with Reordered setting what
  // they give.
  for (const char* directions : {"WNES", "ESWN", "SWEN", "WSNE", "ENWS", "NWES", "NNSS", "WWWE"}) {
    // Written anew for each order, because the run before has replaced it.
    WritePng(dir / "s.png", sheet);
    RunResult run = RunTool(dir.path(), {"-q", directions, "7x3", "s.png"});
    EXPECT_EQ(run.status, 0) << directions << ": " << run.err;
    EXPECT_EQ(ReadImage(dir / "s.png"), Reordered(sheet, directions, 3)) << directions;
  }
}

TEST(EndToEnd, OutputIsTheBaseNameAfterTheLastBackslashOnly) {
  TempDir dir;
  fs::create_directory(dir / "art");
  olc::Sprite sheet = PatternSheet(4, 16);
  WritePng(dir / "C:\\art\\hero.png", sheet);  // one file whose name holds backslashes
  WritePng(dir / "art" / "villain.png", sheet);
  WritePng(dir / "art" / "bmp.bmp", sheet);
  // To the file system here a backslash is an ordinary character. The first name is cut to
  // hero.png in the run's folder, while the other two hold no backslash and are written where they
  // lie.
  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "C:\\art\\hero.png", "art/villain.png", "art/bmp.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "hero.png"), Reordered(sheet));
  EXPECT_EQ(ReadImage(dir / "C:\\art\\hero.png"), sheet);  // the input is left alone
  EXPECT_EQ(ReadImage(dir / "art" / "villain.png"), Reordered(sheet));
  // Skips the first byte of the PNG signature, which is not a letter; the three after it spell
  // PNG.
  EXPECT_EQ(ReadBytes(dir / "art" / "bmp.bmp").substr(1, 3), "PNG");  // PNG data, same name
}

// The base-name rule can put an output over a file that no input names: it is replaced, as
// the rule says, but never unseen, whatever standard error is; -q leaves it unsaid, and -o,
// whose folder is the outputs' own, has nothing to say.
TEST(EndToEnd, ReplacingAFileNoInputNamesIsSaid) {
  const std::string replaced = "tessarow: warning: replaced 'hero.png', which is not one of the inputs\n";
  enum Hero { kArt, kOther, kKept };  // what hero.png holds afterwards
  struct Case {
    std::vector<std::string> args;
    std::string err;
    Hero hero;
  } cases[] = {
      {{kOrder, "4x4", "art\\hero.png"}, replaced, kArt},
      {{"-v", kOrder, "4x4", "art\\hero.png"}, "'art\\hero.png' -> 'hero.png'\n" + replaced, kArt},
      // written twice, but someone else's file only once
      {{kOrder, "4x4", "art\\hero.png", "art\\hero.png"}, replaced, kArt},
      {{"-q", kOrder, "4x4", "art\\hero.png"}, "", kArt},
      // an input's own file, read before it is replaced: nobody else's
      {{kOrder, "4x4", "art\\hero.png", "hero.png"}, "", kOther},
      {{"-o", "out", kOrder, "4x4", "art\\hero.png"}, "", kKept},
      {{"-n", kOrder, "4x4", "art\\hero.png"},
       "tessarow: dry run: 'art\\hero.png' -> 'hero.png': 4 x 16, 1 block; replaces "
       "'hero.png', which is not one of the inputs\n",
       kKept},
  };
  for (const Case& c : cases) {
    const std::string shown = testing::PrintToString(c.args);
    TempDir dir;
    // The two sheets differ in size, so the decoded hero.png tells which of them it came from.
    const olc::Sprite art = PatternSheet(4, 16), other = PatternSheet(8, 32);
    WritePng(dir / "art\\hero.png", art);
    WritePng(dir / "hero.png", other);
    fs::create_directory(dir / "out");
    RunResult run = RunTool(dir.path(), c.args);
    EXPECT_EQ(run.status, 0) << shown;
    // Cuts off the closing lines of a dry run. In the other cases the text is not found, find
    // returns npos, and substr keeps the whole of standard error.
    EXPECT_EQ(run.err.substr(0, run.err.find("tessarow: dry run: the largest")), c.err) << shown;
    // In the kOther case both inputs are written to hero.png and the later one stays, so the old
    // hero.png ends up reordered from its own pixels.
    const olc::Sprite hero = c.hero == kArt ? Reordered(art) : c.hero == kOther ? Reordered(other) : other;
    EXPECT_EQ(ReadImage(dir / "hero.png"), hero) << shown;
  }
}

TEST(EndToEnd, LaterSheetWithTheSameOutputNameWins) {
  TempDir dir;
  fs::create_directory(dir / "x\\one");
  fs::create_directory(dir / "x\\two");
  olc::Sprite first = PatternSheet(4, 16), second = PatternSheet(6, 16);
  WritePng(dir / "x\\one" / "s.png", first);
  WritePng(dir / "x\\two" / "s.png", second);
  // Only the part up to the last backslash is dropped, so a slash after it stays in the output
  // name.
  RunResult run = RunTool(dir.path(), {"NESW", "4x4", "x\\one/s.png", "x\\two/s.png"});
  // Both outputs are "one/s.png" and "two/s.png" under folders that do not exist.
  EXPECT_EQ(run.status, 1);

  WritePng(dir / "a\\s.png", first);
  WritePng(dir / "b\\s.png", second);
  // NESW leaves the rows where they are, so the file left behind must equal the second sheet
  // unchanged.
  run = RunTool(dir.path(), {"NESW", "4x4", "a\\s.png", "b\\s.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "s.png"), second);
}

TEST(EndToEnd, DifferentNamesForTheSameOutputFileAreWrittenInOrder) {
  TempDir dir;
  fs::create_directory(dir / "art");
  // The first sheet is far larger and takes longer to encode. With three jobs, writes done in
  // order of completion could let it land last.
  olc::Sprite first = PatternSheet(300, 64), second = PatternSheet(4, 16);
  WritePng(dir / "big\\a.png", first);
  WritePng(dir / "a.png", second);
  // The target is resolved from the link's own folder, art, hence the leading "..".
  fs::create_symlink("../a.png", dir / "art" / "link.png");
  RunResult run =
      RunTool(dir.path(), {"-j", "3", "NESW", "4x4", "big\\a.png", "./a.png", "big\\a.png", "art/link.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  // All four write a.png (the link leads there); the last one's sheet is the second.
  EXPECT_EQ(ReadImage(dir / "a.png"), second);
  // The output went through the link; it did not put a plain file in the link's place.
  EXPECT_TRUE(fs::is_symlink(dir / "art" / "link.png"));
}

TEST(EndToEnd, UnreadableSheetIsReportedAndTheOthersStillPairWithTheirNames) {
  TempDir dir;
  // Different widths, so a sheet written under its neighbour's name would be noticed.
  olc::Sprite a = PatternSheet(4, 16), c = PatternSheet(8, 16);
  WritePng(dir / "a.png", a);
  WritePng(dir / "c.png", c);
  testing_support::WriteBytes(dir / "d.png", "this is not an image");
  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "a.png", "missing.png", "c.png", "d.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err,
            "tessarow: cannot read 'missing.png': no such file\n"
            "tessarow: cannot read 'd.png': not a readable image\n");
  EXPECT_EQ(ReadImage(dir / "a.png"), Reordered(a));
  EXPECT_EQ(ReadImage(dir / "c.png"), Reordered(c));
  EXPECT_EQ(ReadBytes(dir / "d.png"), "this is not an image");
  EXPECT_FALSE(fs::exists(dir / "missing.png"));
}

TEST(EndToEnd, FailedWritesAreReportedAndLeaveTheOldFile) {
  TempDir dir;
  // Noise, so that the PNG is far larger than the 1 KiB the run may write.
  olc::Sprite big = PatternSheet(64, 64);
  // A fixed seed gives the same pixels in each run. The colours come from the high bits, as the
  // low bits of such a generator repeat after short periods.
  uint32_t noise = 1;
  for (olc::Pixel& p : big.pColData) {
    noise = noise * 1664525u + 1013904223u;
    p.r = uint8_t(noise >> 24);
    p.g = uint8_t(noise >> 16);
  }
  WritePng(dir / "big.png", big);
  std::string before = ReadBytes(dir / "big.png");
  // Without this the file might fit under the limit, and the failure tested below would not
  // happen.
  ASSERT_GT(before.size(), 4096u);
  // Ignoring XFSZ turns the limit into a failed write that the tool can report; by default the
  // signal would kill it.
  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "big.png"}, "", "trap '' XFSZ; ulimit -f 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err, "tessarow: cannot write 'big.png': file too large\n");
  EXPECT_EQ(ReadBytes(dir / "big.png"), before);
  // The half-written data must be gone too, not left under a temporary name.
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"big.png"});
}

TEST(EndToEnd, OutputNamesThatCannotBeWrittenAreReported) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(4, 16);
  WritePng(dir / "ends-in\\", sheet);
  // The folder's real name is in\nowhere; the output rule leaves nowhere/s.png, and no folder of
  // that name exists.
  fs::create_directory(dir / "in\\nowhere");
  WritePng(dir / "in\\nowhere" / "s.png", sheet);
  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "ends-in\\", "in\\nowhere/s.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err,
            "tessarow: cannot write the output of 'ends-in\\': its name after the last backslash is empty\n"
            "tessarow: cannot write 'nowhere/s.png': no such file or directory\n");
}

TEST(EndToEnd, UnreachableDisplayFallsBackToHeadlessSilently) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(4, 16);
  WritePng(dir / "a.png", sheet);
  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "a.png"}, ":987");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadImage(dir / "a.png"), Reordered(sheet));
}

// The files written are exactly the ones stb's PNG writer makes of the same pixels: on the
// sample sheet, and on a sheet large enough to be filtered on several threads.
TEST(EndToEnd, WritesTheBytesOfStbsPngWriter) {
  TempDir dir;
  fs::copy_file(fs::path(TESSAROW_FIXTURES) / "../../examples/walk-nwse.png", dir / "walk.png");
  // At 32x32 a block is 128 rows, so 960 rows are seven blocks and a tail of 64.
  olc::Sprite big = PatternSheet(1100, 960);
  for (size_t i = 0; i < big.pColData.size(); ++i)
    if (i % 7 < 3) big.pColData[i].a = i % 7 == 0 ? 0 : 255;
  WritePng(dir / "big.png", big);
  RunResult run = RunTool(dir.path(), {"NWSE", "32x32", "walk.png", "big.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"walk.png", "big.png"}) {
    // The file is decoded and its own pixels encoded again, so only the encoding is compared here,
    // not the order of the rows.
    olc::Sprite out = ReadImage(dir / name);
    ASSERT_GT(out.width, 0) << name;
    std::vector<unsigned char> stb =
        StbEncodePng(reinterpret_cast<const unsigned char*>(out.GetData()), out.width, out.height);
    EXPECT_EQ(ReadBytes(dir / name), std::string(stb.begin(), stb.end())) << name;
  }
}

}  // namespace
