// --files-from and -0: sheet names read from a list, as find or a build system writes them,
// taken as a walk takes what it finds. The built tessarow run in temporary folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ListFolder;
using testing_support::PatternSheet;
using testing_support::ReadImage;
using testing_support::Reordered;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WritePng;

TEST(FilesFrom, OddNamesFromAFileOrStandardInput) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool nul;
    bool standardInput;
    bool unended;  // no separator after the last name
  } cases[] = {
      {"spaces and a leading dash", {"hero walk.png", "-n.png", "--to.png"}, false, false, false},
      {"newlines, tabs and a leading dash, NUL-ended",
       {"two\nlines.png", "tab\there.png", "-0.png"},
       true,
       false,
       false},
      {"the same on standard input", {"two\nlines.png", " lead.png"}, true, true, true},
      {"a list whose last name has no newline", {"a.png", "b.png"}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string list;
    for (size_t i = 0; i < c.names.size(); ++i) {
      WritePng(dir / c.names[i], PatternSheet(4 + int(i), 32));
      list += c.names[i];
      if (i + 1 < c.names.size() || !c.unended)
        list += c.nul ? std::string(1, '\0') : "\n\n";  // empty names are passed over
    }
    WriteBytes(dir / "list", list);
    std::vector<std::string> args = {"-o", "out", "--files-from", c.standardInput ? "-" : "list", "WNES", "4x4"};
    if (c.nul) args.insert(args.begin(), "-0");
    const RunResult run = RunTool(dir.path(), args, "", c.standardInput ? "exec <list" : "");
    ASSERT_EQ(run.status, 0) << run.err;
    for (size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(ReadImage(dir / "out" / c.names[i]), Reordered(PatternSheet(4 + int(i), 32))) << c.names[i];
  }
}

TEST(FilesFrom, NamesOnTheCommandLineComeFirstThenEachListInOrder) {
  TempDir dir;
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) WritePng(dir / name, PatternSheet(4, 16));
  WriteBytes(dir / "one", "c.png\n");
  WriteBytes(dir / "two", "b.png\n");
  const RunResult run = RunTool(
      dir.path(), {"-v", "--files-from", "one", "-o", "out", "WNES", "4x4", "d.png", "--files-from", "two", "a.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "'d.png' -> 'out/d.png'\n'a.png' -> 'out/a.png'\n'c.png' -> 'out/c.png'\n'b.png' -> 'out/b.png'\n");
}

// A list stands for a walk: what -r would skip or leave out, a list does too; a name on the
// command line is taken as it is.
TEST(FilesFrom, ListedNamesFollowTheWalksRules) {
  TempDir dir;
  fs::create_directories(dir / "art/drafts");
  WritePng(dir / "art/hero.png", PatternSheet(4, 16));
  WritePng(dir / "art/drafts/old.png", PatternSheet(4, 16));
  WritePng(dir / "art/icon.png", PatternSheet(4, 8));  // lower than a block of 4-pixel rows
  WriteBytes(dir / "list", "./art/hero.png\n./art/drafts/old.png\nart/icon.png\n");

  RunResult run = RunTool(dir.path(), {"-o", "out", "--exclude", "art/drafts", "--files-from", "list", "WNES", "4x4"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "tessarow: skipped 1 image lower than one block of 4-pixel rows, e.g. 'art/icon.png'; -v lists them\n");
  EXPECT_EQ(ListFolder(dir / "out/art"), std::vector<std::string>{"hero.png"});
  EXPECT_EQ(ReadImage(dir / "out/art/hero.png"), Reordered(PatternSheet(4, 16)));

  // The same image named on the command line is an error.
  run = RunTool(dir.path(), {"-o", "out2", "WNES", "4x4", "art/icon.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("'art/icon.png' is 8 pixels high"), std::string::npos) << run.err;

  // So is a sheet of another --sheet-size, which a list skips.
  WritePng(dir / "art/wide.png", PatternSheet(8, 16));
  WriteBytes(dir / "sized", "art/hero.png\nart/wide.png\n");
  run = RunTool(dir.path(), {"-o", "out4", "--sheet-size", "4x16", "--files-from", "sized", "WNES", "4x4"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ListFolder(dir / "out4/art"), std::vector<std::string>{"hero.png"});
  run = RunTool(dir.path(), {"-o", "out4", "--sheet-size", "4x16", "WNES", "4x4", "art/wide.png"});
  EXPECT_EQ(run.status, 1);

  // A folder in a list is one on the command line: walked with -r, refused without.
  WriteBytes(dir / "folders", "art\n");
  run = RunTool(dir.path(), {"-o", "out3", "--files-from", "folders", "WNES", "4x4"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("'art' is a folder; use -r"), std::string::npos) << run.err;
  run = RunTool(dir.path(), {"-r", "-o", "out3", "--files-from", "folders", "WNES", "4x4"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "out3/art/drafts/old.png"), Reordered(PatternSheet(4, 16)));
}

TEST(FilesFrom, ListsThatCannotBeReadStopBeforeAnySheetAndAnEmptyOneDoesNothing) {
  TempDir dir;
  WritePng(dir / "a.png", PatternSheet(4, 16));
  fs::create_directory(dir / "folder");
  struct Case {
    const char* list;
    const char* err;
  } cases[] = {
      {"missing", "tessarow: cannot read list 'missing': no such file or directory\n"},
      {"folder", "tessarow: cannot read list 'folder': is a directory\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunTool(dir.path(), {"-o", "out", "--files-from", c.list, "WNES", "4x4", "a.png"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(fs::exists(dir / "out/a.png"));
  }
  WriteBytes(dir / "empty", "");
  const RunResult run = RunTool(dir.path(), {"-o", "out", "--files-from", "empty", "WNES", "4x4"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_TRUE(ListFolder(dir / "out").empty());
}

}  // namespace
