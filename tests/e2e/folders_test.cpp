// Where outputs go under -o, and folders of sheets with -r: the built tessarow run on small
// pack trees, outputs checked pixel by pixel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "files/file_descriptor.h"
#include "files/folder_walk.h"
#include "files/output_name.h"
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
using testing_support::WriteBytes;
using testing_support::WritePng;

// Every file under `dir`, as relative paths, sorted; links are listed, not followed.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> files;
  // The iterator does not enter linked folders by default. Asking an entry whether it is a folder
  // does follow links, hence the second test, which keeps a link to a folder in the list. Real
  // folders are not listed, so an empty one does not show.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (!entry.is_directory() || entry.is_symlink()) files.push_back(entry.path().lexically_relative(dir));
  // The iterator gives entries in no set order; sorted, the result can be compared with a plain
  // list.
  std::sort(files.begin(), files.end());
  return files;
}

// Calls the naming functions directly, without a run. Under an output folder, a relative path with
// no ".." keeps its folders, with "." and doubled slashes tidied away; an absolute path, or one
// with "..", is cut to its last part. If that part is no usable name, the result is empty.
TEST(OutputPath, KeepsRelativeNamesWholeAndOthersByTheirLastPart) {
  struct Case {
    const char* dir;
    const char* file;
    const char* output;
  } cases[] = {
      {"", "art/hero.png", "art/hero.png"},
      {"", "C:\\art\\hero.png", "hero.png"},  // without -o only the backslash rule
      {"", "../hero.png", "../hero.png"},
      {"out", "pack/body/male.png", "out/pack/body/male.png"},
      {"out/", "./pack//body/./male.png", "out/pack/body/male.png"},
      {"out", "/art/pack/hero.png", "out/hero.png"},
      {"out", "../hero.png", "out/hero.png"},
      {"out", "pack/../hero.png", "out/hero.png"},
      {"out", "C:\\art\\hero.png", "out/hero.png"},  // the backslash rule first
      {"out", "x\\..\\hero.png", "out/hero.png"},
      {"out", "..", ""},  // never the folder's parent
      {"out", "/", ""},
      {"out", "pack/..", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputPath(c.dir, c.file), c.output) << c.dir << " " << c.file;

  // Here the second argument is the walked folder and the third a path found below it. Under an
  // output folder only the walked folder's last name is kept, and "." and ".." add none, so their
  // sheets land directly in out.
  EXPECT_EQ(FoundOutputPath("", "pack/", "body/male.png"), "pack/body/male.png");
  EXPECT_EQ(FoundOutputPath("out", "pack/", "body/male.png"), "out/pack/body/male.png");
  EXPECT_EQ(FoundOutputPath("out", "/art/pack", "body/male.png"), "out/pack/body/male.png");
  EXPECT_EQ(FoundOutputPath("out", "../pack/", "male.png"), "out/pack/male.png");
  EXPECT_EQ(FoundOutputPath("out", ".", "male.png"), "out/male.png");
  EXPECT_EQ(FoundOutputPath("out", "..", "male.png"), "out/male.png");
}

TEST(OutputDir, TakesAnyInputPath) {
  TempDir dir;
  fs::create_directories(dir / "work" / "pack" / "body");
  fs::create_directories(dir / "art");
  // Four different widths, so an output made from the wrong input cannot pass.
  olc::Sprite male = PatternSheet(4, 16), hero = PatternSheet(8, 32), orc = PatternSheet(12, 16),
              elf = PatternSheet(20, 16);
  WritePng(dir / "work" / "pack" / "body" / "male.png", male);
  WritePng(dir / "art" / "hero.png", hero);
  WritePng(dir / "art" / "orc.png", orc);
  WritePng(dir / "work" / "C:\\x\\elf.png", elf);
  const std::string hero_path = (dir / "art" / "hero.png").string();
  // The tool runs inside work, and the shell command makes ../fixed from there first. The inputs
  // are a relative path, an absolute one, one through ".." and one with backslashes.
  RunResult run =
      RunTool(dir / "work",
              {"-o", "../fixed", kOrder, "4x4", "pack/body/male.png", hero_path, "../art/orc.png", "C:\\x\\elf.png"},
              "", "mkdir ../fixed");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Only the plain relative path keeps its folders; the other three land by their last name.
  EXPECT_EQ(Tree(dir / "fixed"), (std::vector<std::string>{"elf.png", "hero.png", "orc.png", "pack/body/male.png"}));
  EXPECT_EQ(ReadImage(dir / "fixed" / "pack" / "body" / "male.png"), Reordered(male));
  EXPECT_EQ(ReadImage(dir / "fixed" / "hero.png"), Reordered(hero));
  EXPECT_EQ(ReadImage(dir / "fixed" / "orc.png"), Reordered(orc));
  EXPECT_EQ(ReadImage(dir / "fixed" / "elf.png"), Reordered(elf));
  EXPECT_EQ(ReadImage(dir / "art" / "hero.png"), hero);
  EXPECT_EQ(ReadImage(dir / "work" / "pack" / "body" / "male.png"), male);
}

TEST(OutputDir, MissingFolderIsMadeWithItsParentsButNotByADryRun) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(4, 16);
  WritePng(dir / "a.png", sheet);
  // The dry run must succeed although the folder is missing, and must leave it missing.
  RunResult run = RunTool(dir.path(), {"-n", "-o", "fixed/deep", kOrder, "4x4", "a.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir / "fixed"));
  run = RunTool(dir.path(), {"-o", "fixed/deep", kOrder, "4x4", "a.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadImage(dir / "fixed" / "deep" / "a.png"), Reordered(sheet));
  EXPECT_EQ(ReadImage(dir / "a.png"), sheet);
  // A folder that cannot be made stops the run before any sheet is read.
  fs::create_directory(dir / "locked");
  // Reading and entering stay allowed but writing does not, so making out inside it is what fails.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  run = RunTool(dir.path(), {"-o", "locked/out", kOrder, "4x4", "a.png"});
  // Put back before the checks, so that the temporary folder can be removed whatever they find.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  // Root is not held by permission bits, so the run may succeed there and has nothing to check.
  if (geteuid() != 0) {
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "tessarow: cannot make output folder 'locked/out': permission denied\n");
  }
}

TEST(OutputDir, TwoInputsForOneOutputAreRefusedBeforeAnyIsRead) {
  TempDir dir;
  fs::create_directories(dir / "pack" / "body");
  fs::create_directory(dir / "fixed");
  for (const char* name : {"hero.png", "pack/hero.png", "pack/body/male.png"})
    WritePng(dir / name, PatternSheet(4, 16));
  // By the backslash rule its output is fixed/link.png, which the link made below leads to
  // fixed/hero.png. It therefore clashes with hero.png although the two output names differ.
  WritePng(dir / "C:\\link.png", PatternSheet(4, 16));
  WritePng(dir / "fixed" / "hero.png", PatternSheet(4, 16));  // left by an earlier run
  fs::create_symlink("hero.png", dir / "fixed" / "link.png");
  const std::string absolute = (dir / "pack" / "hero.png").string();
  // In the second case the middle file goes to fixed/hero.png, because its path holds "..", and
  // clashes with nothing; the first and third meet at fixed/pack/hero.png. In the fourth, the walk
  // of pack finds the very file that is also named.
  struct Case {
    std::vector<std::string> files;
    std::string err;
  } cases[] = {
      {{"hero.png", absolute},
       "tessarow: 'hero.png' and '" + absolute + "' would both be written to 'fixed/hero.png'\n"},
      {{"pack/hero.png", "pack/../hero.png", "./pack//hero.png"},
       "tessarow: 'pack/hero.png' and './pack//hero.png' would both be written to 'fixed/pack/hero.png'\n"},
      {{"hero.png", "hero.png"}, "tessarow: 'hero.png' and 'hero.png' would both be written to 'fixed/hero.png'\n"},
      {{"-r", "pack", "pack/body/male.png"},
       "tessarow: 'pack/body/male.png' and 'pack/body/male.png' would both be written to 'fixed/pack/body/male.png'\n"},
      {{"hero.png", "C:\\link.png"},
       "tessarow: 'hero.png' and 'C:\\link.png' would both be written to 'fixed/link.png'\n"},
  };
  // No case may write anything, so one listing before the loop and one after it cover them all.
  const std::vector<std::string> before = Tree(dir.path());
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", "fixed", kOrder, "4x4"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    RunResult run = RunTool(dir.path(), args);
    std::string shown = testing::PrintToString(c.files);
    // Unlike a sheet that fails on its own, which gives 1, a clash refuses the whole run, and even
    // the inputs that clash with nothing are not written.
    EXPECT_EQ(run.status, 255) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err, c.err) << shown;
  }
  EXPECT_EQ(Tree(dir.path()), before);
}

TEST(OutputDir, FoldersInsideItAreMadeButLinksAreNotFollowed) {
  TempDir dir;
  fs::create_directories(dir / "fixed");
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "pack" / "body");
  fs::create_directories(dir / "pack" / "hair");
  fs::create_directories(dir / "pack" / "arms");
  olc::Sprite sheet = PatternSheet(4, 16);
  for (const char* name : {"pack/body/male.png", "pack/hair/long.png", "pack/arms/left.png"})
    WritePng(dir / name, sheet);
  // Planted in the output folder: a link to a folder outside it, and a file in the way.
  fs::create_directory(dir / "fixed" / "pack");
  // The target is counted from fixed/pack, where the link lies, so it leads to elsewhere beside
  // fixed.
  fs::create_directory_symlink("../../elsewhere", dir / "fixed" / "pack" / "body");
  WriteBytes(dir / "fixed" / "pack" / "hair", "");
  // Three inputs for three states of the folder they need: a link, a plain file in its place, and
  // not there yet. Only the last can be made and written, and the two failures before it must not
  // prevent that.
  RunResult run = RunTool(
      dir.path(), {"-o", "fixed", kOrder, "4x4", "pack/body/male.png", "pack/hair/long.png", "pack/arms/left.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err,
            "tessarow: cannot write 'fixed/pack/body/male.png': 'fixed/pack/body' is a symbolic link, "
            "which is not followed inside the output folder\n"
            "tessarow: cannot write 'fixed/pack/hair/long.png': 'fixed/pack/hair' is not a folder\n");
  // Neither the sheet nor a folder for it may have reached the far side of the link.
  EXPECT_EQ(ListFolder(dir / "elsewhere"), std::vector<std::string>{});
  EXPECT_EQ(ReadImage(dir / "fixed" / "pack" / "arms" / "left.png"), Reordered(sheet));

  // The output folder itself is the user's to choose, link or not.
  fs::create_directory_symlink("elsewhere", dir / "out");
  // The same input as the one refused above now succeeds, since the link is the -o folder itself
  // and the folders below it are real ones.
  run = RunTool(dir.path(), {"-o", "out", kOrder, "4x4", "pack/body/male.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "elsewhere" / "pack" / "body" / "male.png"), Reordered(sheet));
}

// A folder others may write, where another user made DIR/pack/hero.png a link to the
// victim's own art/pack/hero.png (an input) and DIR/pack/walk.png one to a file no input
// names: neither is written through, and the rest of the run goes on.
TEST(OutputDir, LinkInPlaceOfAnOutputIsNeverFollowed) {
  // With and without the sticky bit, which limits who may remove or rename entries in the shared
  // folder. The outcome must be the same for both.
  for (mode_t shared_mode : {01777, 0777}) {
    TempDir dir;
    // Lets the other user pass through the temporary folder to reach shared.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    fs::create_directories(dir / "art" / "pack");
    fs::create_directory(dir / "shared");
    // Set with chmod, because a mode given when a folder is made is cut down by the umask.
    ASSERT_EQ(chmod((dir / "shared").c_str(), shared_mode), 0);
    const olc::Sprite hero = PatternSheet(4, 16), walk = PatternSheet(8, 16), body = PatternSheet(12, 16);
    WritePng(dir / "art" / "pack" / "hero.png", hero);
    WritePng(dir / "art" / "pack" / "walk.png", walk);
    WritePng(dir / "art" / "pack" / "body.png", body);
    WriteBytes(dir / "art" / "diary.png", "my diary");
    // The link targets are absolute, so they hold wherever the links lie. The commands are chained
    // with &&, so a zero status means that the folder and both links were made.
    const std::string plant = "mkdir shared/pack && ln -s " + (dir / "art" / "pack" / "hero.png").string() +
                              " shared/pack/hero.png && ln -s " + (dir / "art" / "diary.png").string() +
                              " shared/pack/walk.png";
    // As root, the links are another user's, as they would be in a real attack.
    const std::string as_other = geteuid() == 0 ? "setpriv --reuid=1234 --regid=1234 --clear-groups " : "";
    // The change of folder happens before the user is switched. The planting commands stand inside
    // single quotes, so the temporary path must not hold one itself.
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + as_other + "sh -c '" + plant + "'").c_str()), 0);

    // Run from art, so pack/hero.png is an input and ../shared/pack/hero.png its output, which is
    // a link back to that same input. The walk of pack gives two outputs that are links and one,
    // body.png, that is not.
    RunResult run = RunTool(dir / "art", {"-r", "-o", "../shared", kOrder, "4x4", "pack"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Done!\n");
    EXPECT_EQ(run.err,
              "tessarow: cannot write '../shared/pack/hero.png' over the input 'pack/hero.png'; "
              "give -o another folder\n"
              "tessarow: cannot write '../shared/pack/walk.png': it is a symbolic link, which is not followed "
              "inside the output folder\n");
    EXPECT_EQ(ReadImage(dir / "art" / "pack" / "hero.png"), hero);
    EXPECT_EQ(ReadImage(dir / "art" / "pack" / "walk.png"), walk);
    EXPECT_EQ(ReadBytes(dir / "art" / "diary.png"), "my diary");
    EXPECT_EQ(ReadImage(dir / "shared" / "pack" / "body.png"), Reordered(body));
    // One new file beside the two links: nothing was removed, and no temporary file remains.
    EXPECT_EQ(Tree(dir / "shared"), (std::vector<std::string>{"pack/body.png", "pack/hero.png", "pack/walk.png"}));
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "pack" / "hero.png"));
  }
}

// -o keeps the inputs: an output that is the file of an input, under whatever name, is not
// written, and the sheets around it are.
TEST(OutputDir, OutputThatIsAnInputIsRefused) {
  // The first two arguments are -o and its folder, the rest the input files; the loop puts the
  // order and the size between them.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-o", ".", "./a.png"}, "tessarow: cannot write over the input './a.png'; give -o another folder\n"},
      {{"-o", ".", "a.png"}, "tessarow: cannot write over the input 'a.png'; give -o another folder\n"},
      {{"-o", "art", "x\\a.png", "art/a.png"},
       "tessarow: cannot write over the input 'art/a.png'; give -o another folder\n"},
      {{"-o", "fixed", "a.png", "hard.png"},  // fixed/a.png is a hard link to hard.png
       "tessarow: cannot write 'fixed/a.png' over the input 'hard.png'; give -o another "
       "folder\n"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, since the sheets that are not refused do get written.
    TempDir dir;
    fs::create_directories(dir / "art");
    fs::create_directories(dir / "fixed");
    const olc::Sprite sheet = PatternSheet(4, 16), other = PatternSheet(8, 16);
    WritePng(dir / "a.png", sheet);
    WritePng(dir / "x\\a.png", other);
    WritePng(dir / "art" / "a.png", sheet);
    WritePng(dir / "hard.png", other);
    // Two names for one file with no link to follow, so comparing paths would not reveal that
    // writing fixed/a.png changes hard.png.
    fs::create_hard_link(dir / "hard.png", dir / "fixed" / "a.png");
    std::vector<std::string> args = {c.args[0], c.args[1], kOrder, "4x4"};
    args.insert(args.end(), c.args.begin() + 2, c.args.end());
    RunResult run = RunTool(dir.path(), args);
    const std::string shown = testing::PrintToString(c.args);
    // Status 1, not 255: only the output that would hit an input is refused, and the run goes on
    // with the others.
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    EXPECT_EQ(ReadImage(dir / "a.png"), sheet) << shown;
    EXPECT_EQ(ReadImage(dir / "art" / "a.png"), sheet) << shown;
    EXPECT_EQ(ReadImage(dir / "hard.png"), other) << shown;
  }
  // The dry run says what the run would, and no reminder about replaced inputs.
  TempDir dir;
  WritePng(dir / "a.png", PatternSheet(4, 16));
  RunResult run = RunTool(dir.path(), {"-n", "-o", ".", kOrder, "4x4", "a.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessarow: cannot write over the input 'a.png'; give -o another folder\n");
}

TEST(FolderWalk, TakesImageExtensionsInAnyCase) {
  // Only what follows the last dot counts: x.tar.png is taken, while a.png.bak below is not. A
  // name without a dot, such as png or a_png, has no extension at all.
  for (const char* name : {"a.png", "a.PNG", "b.Jpg", "c.jpeg", "d.bmp", "e.tga", "f.gif", "g.psd", "h.pnm", "i.ppm",
                           "j.pgm", "k.hdr", "l.pic", "x.tar.png"})
    EXPECT_TRUE(HasImageExtension(name)) << name;
  for (const char* name : {"png", "a.png.bak", "a.txt", "a.webp", "a.", "a.pngx", "a_png"})
    EXPECT_FALSE(HasImageExtension(name)) << name;
}

// A pack tree with what -r must take and what it must leave out.
void WritePack(const fs::path& root, const olc::Sprite& sheet) {
  // The folder empty gets no file and must add nothing to a walk; shadow holds only links.
  for (const char* folder : {"body/male", "hair", "empty", ".git", "shadow"}) fs::create_directories(root / folder);
  // Names chosen to test the order as well. Compared byte by byte, "-" and "." come before "/", so
  // body/male-walk.png precedes the files in body/male, and shadow.png those in shadow. Capitals
  // come before small letters, so Hurt.PNG precedes walk.png.
  for (const char* name : {"body/male/walk.png", "body/male/Hurt.PNG", "body/male-walk.png", "hair/long.Jpeg",
                           "shadow.png", ".hidden.png", ".git/a.png"})
    WritePng(root / name, sheet);
  WriteBytes(root / "hair" / "notes.txt", "not a sheet");
  // A file called just png, to show that the name alone does not make it an image.
  WriteBytes(root / "hair" / "png", "not a sheet");
  fs::create_directory_symlink("..", root / "shadow" / "up");  // a loop, were it followed
  fs::create_directory_symlink("../body", root / "shadow" / "body");
  // A link to an image file is taken, unlike the links to folders above and the one below, which
  // leads nowhere.
  fs::create_symlink("../shadow.png", root / "shadow" / "link.png");
  fs::create_symlink("missing.png", root / "shadow" / "dangling.png");
}

// What -r finds in WritePack's tree, in order.
const std::vector<std::string> kFound = {"body/male-walk.png", "body/male/Hurt.PNG", "body/male/walk.png",
                                         "hair/long.Jpeg",     "shadow.png",         "shadow/link.png"};

TEST(Recursive, ReordersEveryImageFileOfTheTreeInPlace) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(4, 16);
  WritePack(dir / "pack", sheet);
  // Taken before any run, so that the later comparison shows files added as well as files lost.
  const std::vector<std::string> before = Tree(dir / "pack");

  RunResult run = RunTool(dir.path(), {"-n", "-r", kOrder, "4x4", "pack/"});
  EXPECT_EQ(run.status, 0) << run.err;
  size_t at = 0;  // the dry run lists what it found, in order
  for (const std::string& found : kFound) {
    // Each search starts where the last one matched, so a name listed too early is not found.
    // After a miss the position is npos, and the remaining names fail too.
    at = run.err.find("'pack/" + found + "'", at);
    EXPECT_NE(at, std::string::npos) << found << "\n" << run.err;
  }
  // The strings are cut so as not to match what is rightly listed: "/png'" with its closing quote
  // is only the file called png, and "up/" only something reached through the loop.
  for (const char* left_out : {".hidden", ".git", "notes", "/png'", "up/", "shadow/body", "dangling"})
    EXPECT_EQ(run.err.find(left_out), std::string::npos) << left_out;

  // The long option, placed after the order and the size, must work like -r before them.
  run = RunTool(dir.path(), {kOrder, "4x4", "--recursive", "pack/"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(Tree(dir / "pack"), before);
  for (const std::string& file : before) {
    bool found = std::find(kFound.begin(), kFound.end(), file) != kFound.end() || file == "shadow/link.png";
    if (fs::is_symlink(dir / "pack" / file) || file.find(".png") == std::string::npos) continue;
    // shadow.png is found twice, once by its own name and once through shadow/link.png, yet must
    // come out reordered a single time. The hidden files must still equal the original sheet.
    EXPECT_EQ(ReadImage(dir / "pack" / file), found ? Reordered(sheet) : sheet) << file;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "pack" / "shadow" / "link.png"));
  EXPECT_EQ(ReadBytes(dir / "pack" / "hair" / "notes.txt"), "not a sheet");
}

TEST(Recursive, WithOutputDirMirrorsTheTree) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(4, 16);
  WritePack(dir / "art" / "pack", sheet);
  const std::string absolute = (dir / "art" / "pack").string();
  // The same tree is named in four ways. The first three end in the name pack and give fixed/pack;
  // "." has no name to keep, so the tree's contents go straight into fixed.
  struct Case {
    std::string cwd, folder, root;  // the run's folder, the argument, where its tree goes in fixed/
  } cases[] = {
      {"art", "pack", "pack/"},
      {".", absolute, "pack/"},
      {"art/pack/body", "../../pack", "pack/"},
      {"art/pack", ".", ""},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or files of the case before would be taken for this one's.
    fs::remove_all(dir / "fixed");
    fs::create_directory(dir / "fixed");
    // The output folder is given as an absolute path, because the folder the tool runs in changes
    // with the case.
    RunResult run = RunTool(dir / c.cwd, {"-r", "-o", (dir / "fixed").string(), kOrder, "4x4", c.folder});
    EXPECT_EQ(run.status, 0) << c.folder << run.err;
    std::vector<std::string> expected;
    for (const std::string& found : kFound) expected.push_back(c.root + found);
    // kFound is already in sorted order, and putting the same root before each name keeps it so.
    // Its shadow/link.png is written here as a sheet under the link's own name.
    EXPECT_EQ(Tree(dir / "fixed"), expected) << c.folder;
    for (const std::string& file : expected) EXPECT_EQ(ReadImage(dir / "fixed" / file), Reordered(sheet)) << file;
  }
  EXPECT_EQ(ReadImage(dir / "art" / "pack" / "shadow.png"), sheet);
}

TEST(Recursive, FoldersWithoutItAndEmptyFoldersAreErrors) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(4, 16);
  fs::create_directories(dir / "pack");
  fs::create_directories(dir / "empty" / "sub");
  WritePng(dir / "pack" / "a.png", sheet);
  WritePng(dir / "b.png", sheet);

  // Without -r the folder is refused by itself: the status is 1, but b.png beside it is still
  // reordered.
  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "pack", "b.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessarow: 'pack' is a folder; use -r to reorder the sheets in it\n");
  EXPECT_EQ(ReadImage(dir / "pack" / "a.png"), sheet);
  EXPECT_EQ(ReadImage(dir / "b.png"), Reordered(sheet));

  // The folder empty does hold a subfolder, so the walk has to look through that before it can say
  // there are no images.
  run = RunTool(dir.path(), {"-r", kOrder, "4x4", "empty", "pack"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err, "tessarow: no image files in folder 'empty'\n");
  // Reordered once, not twice, because the first run left the folder alone.
  EXPECT_EQ(ReadImage(dir / "pack" / "a.png"), Reordered(sheet));
}

// A walk takes what it finds: images lower than one block (icons, previews) are no sheets
// of the frame size and are skipped with one line for all, while one named on the command
// line is still an error. --exclude leaves paths below the walked folder out.
TEST(Recursive, ImagesLowerThanOneBlockAreSkippedAndExcludedPathsLeftOut) {
  TempDir dir;
  // With 4-pixel rows a block is 16 pixels high: the first sheet is exactly one block, the second
  // half of one.
  const olc::Sprite sheet = PatternSheet(4, 16), low = PatternSheet(4, 8);
  fs::create_directories(dir / "pack" / "_build" / "icons");
  fs::create_directories(dir / "pack" / "body");
  WritePng(dir / "pack" / "body" / "male.png", sheet);
  WritePng(dir / "pack" / "body" / "icon.png", low);
  WritePng(dir / "pack" / "_build" / "icons" / "e.png", low);
  WritePng(dir / "pack" / "_build" / "big.png", sheet);
  WritePng(dir / "pack" / "hero.psd.png", sheet);
  WritePng(dir / "low.png", low);
  // The example it names is the first image skipped in walk order; "_" sorts before the small
  // letters, so _build comes before body.
  const std::string summary =
      "tessarow: skipped 2 images lower than one block of 4-pixel rows, e.g. 'pack/_build/icons/e.png'; -v "
      "lists them\n";
  // What is written is listed relative to fixed/pack. With -q and -v together, -q wins and nothing
  // is said. The pattern *icon* leaves out both low images, one by its folder and one by its own
  // name, so no skip is reported either.
  struct Case {
    std::vector<std::string> options;
    std::string err;
    std::vector<std::string> written;
  } cases[] = {
      {{}, summary, {"_build/big.png", "body/male.png", "hero.psd.png"}},
      {{"-v"},
       "'pack/_build/big.png' -> 'fixed/pack/_build/big.png'\n"
       "tessarow: skipped 'pack/_build/icons/e.png': 8 pixels high, less than one block of four 4-pixel rows\n"
       "tessarow: skipped 'pack/body/icon.png': 8 pixels high, less than one block of four 4-pixel rows\n"
       "'pack/body/male.png' -> 'fixed/pack/body/male.png'\n"
       "'pack/hero.psd.png' -> 'fixed/pack/hero.psd.png'\n" +
           summary,
       {"_build/big.png", "body/male.png", "hero.psd.png"}},
      {{"-q", "-v"}, "", {"_build/big.png", "body/male.png", "hero.psd.png"}},
      // A folder matches as a whole; * matches across folders; each pattern counts.
      {{"--exclude", "_build", "--exclude=*.psd.*"},
       "tessarow: skipped 1 image lower than one block of 4-pixel rows, e.g. 'pack/body/icon.png'; -v lists them\n",
       {"body/male.png"}},
      {{"--exclude", "*icon*"}, "", {"_build/big.png", "body/male.png", "hero.psd.png"}},
  };
  for (const Case& c : cases) {
    // Removed rather than emptied: the run makes fixed again itself.
    fs::remove_all(dir / "fixed");
    std::vector<std::string> args = c.options;
    for (const char* arg : {"-r", "-o", "fixed", kOrder, "4x4", "pack"}) args.push_back(arg);
    RunResult run = RunTool(dir.path(), args);
    const std::string shown = testing::PrintToString(c.options);
    // Images skipped by a walk leave the status at 0, whichever options are given.
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_EQ(run.out, "Done!\n") << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    EXPECT_EQ(Tree(dir / "fixed" / "pack"), c.written) << shown;
  }
  EXPECT_EQ(ReadImage(dir / "fixed" / "pack" / "body" / "male.png"), Reordered(sheet));
  // Named on the command line, a low image is an error, walk or not.
  RunResult run = RunTool(dir.path(), {"-r", "-o", "fixed", kOrder, "4x4", "low.png", "pack/body"});
  // It is the named low.png that raises the status to 1; icon.png, found by the walk, is only
  // counted in the summary.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarow: 'low.png' is 8 pixels high, less than one block of four 4-pixel rows; not written\n"
            "tessarow: skipped 1 image lower than one block of 4-pixel rows, e.g. 'pack/body/icon.png'; -v lists "
            "them\n");
}

TEST(Recursive, FoldersThatCannotBeReadAreReportedAndTheRestIsDone) {
  TempDir dir;
  fs::create_directories(dir / "pack" / "locked");
  // a.png and z.png sort on either side of locked, so finding both shows that the walk went on
  // past the folder it could not read.
  for (const char* name : {"pack/a.png", "pack/locked/b.png", "pack/z.png"}) WritePng(dir / name, PatternSheet(4, 16));
  ASSERT_EQ(chmod((dir / "pack" / "locked").c_str(), 0), 0);
  // Root reads every folder, so the tool runs as another user there.
  std::string wrapper = std::getenv("TESSAROW_TEST_WRAPPER") ? std::getenv("TESSAROW_TEST_WRAPPER") : "";
  // Mode 0 does not stop root, so here the tool has to run under another user id to meet the error
  // at all.
  if (geteuid() == 0) {
    if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "running as root, without setpriv";
    // The other user must be able to pass through the temporary folder to reach pack.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // Put in front of any wrapper already set, so that both are used for this run.
    setenv("TESSAROW_TEST_WRAPPER", ("setpriv --reuid=65534 --regid=65534 --clear-groups " + wrapper).c_str(), 1);
  }
  // A dry run is enough to show what the walk finds, and it needs no right to write in pack.
  RunResult run = RunTool(dir.path(), {"-n", "-r", kOrder, "4x4", "pack"});
  // Restored at once, before any check, because the environment is shared with the tests that run
  // after this one in the same process.
  setenv("TESSAROW_TEST_WRAPPER", wrapper.c_str(), 1);
  chmod((dir / "pack" / "locked").c_str(), 0700);  // so that the folder can be removed
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // message comes first.
  EXPECT_EQ(run.err.rfind("tessarow: cannot read folder 'pack/locked': permission denied\n", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("'pack/a.png'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("'pack/z.png'"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("b.png"), std::string::npos) << run.err;
}

// The folder `levels` levels of `level` below `top`, made where missing and opened one level
// at a time, since no path that long can be opened at once.
FileDescriptor OpenDeep(const fs::path& top, const std::string& level, int levels) {
  FileDescriptor folder(open(top.c_str(), O_RDONLY | O_DIRECTORY));
  for (int i = 0; i < levels; ++i) {
    // Fails where the level already exists, which does no harm: the next line opens it either way.
    // So one function both makes the tree and finds the way back into it.
    mkdirat(folder.get(), level.c_str(), 0755);
    // The next level is opened relative to the present one before that descriptor is replaced, so
    // each call to the system gets a single short name.
    folder = FileDescriptor(openat(folder.get(), level.c_str(), O_RDONLY | O_DIRECTORY));
  }
  return folder;
}

std::string ReadAt(int folder, const char* name) {
  FileDescriptor file(openat(folder, name, O_RDONLY));
  std::string bytes;
  char buffer[4096];
  // Stops at the end of the file and on an error alike. A file that cannot be opened gives an
  // empty string, which then fails the caller's comparison.
  for (ssize_t n; (n = read(file.get(), buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
  return bytes;
}

// A sheet whose path is longer than the system's limit is still found, and said as not
// readable: nothing is left out without a word.
TEST(Recursive, TreeDeeperThanThePathLimitIsWalkedToItsEnd) {
  TempDir dir;
  const olc::Sprite sheet = PatternSheet(4, 16);
  WritePng(dir / "sheet.png", sheet);
  // Kept as bytes because the deepest file has to be written through a descriptor, out of reach of
  // helpers that take a path.
  const std::string png = ReadBytes(dir / "sheet.png");
  fs::create_directory(dir / "pack");
  fs::rename(dir / "sheet.png", dir / "pack" / "top.png");
  const std::string level(200, 'd');
  // With a PATH_MAX of 4096, deep_levels is 4096 / 200 + 2 = 22. Each level adds 201 characters
  // with its slash, so the deep path has 4 + 22 * 201 + 9 = 4435 characters, over the limit, and
  // the mid one 4 + 10 * 201 + 8 = 2022, well under it.
  const int mid_levels = 10, deep_levels = PATH_MAX / 200 + 2;
  // Builds the path relative to the run's folder, in the form the tool prints in its message.
  auto below = [&](int levels) {
    std::string path = "pack";
    for (int i = 0; i < levels; ++i) path += "/" + level;
    return path;
  };
  const std::string mid = below(mid_levels) + "/mid.png", deep = below(deep_levels) + "/deep.png";
  // If this did not hold, the deep sheet could be read and the test would lose its point.
  ASSERT_GT(deep.size(), size_t(PATH_MAX));
  {
    FileDescriptor folder = OpenDeep(dir / "pack", level, mid_levels);
    WriteBytes(dir / mid, png);
    // Goes through the ten levels made just before and adds the remaining twelve below them.
    folder = OpenDeep(dir / "pack", level, deep_levels);
    FileDescriptor file(openat(folder.get(), "deep.png", O_WRONLY | O_CREAT | O_EXCL, 0644));
    ASSERT_EQ(write(file.get(), png.data(), png.size()), ssize_t(png.size()));
  }

  RunResult run = RunTool(dir.path(), {"-r", kOrder, "4x4", "pack"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  // The one complaint is about reading the sheet. No folder is reported, so the walk itself passed
  // the limit.
  EXPECT_EQ(run.err, "tessarow: cannot read '" + deep + "': file name too long\n");
  EXPECT_EQ(ReadImage(dir / "pack" / "top.png"), Reordered(sheet));
  EXPECT_EQ(ReadImage(dir / mid), Reordered(sheet));
  // Read back level by level, as no single path reaches it; its bytes must be the ones written
  // above.
  EXPECT_EQ(ReadAt(OpenDeep(dir / "pack", level, deep_levels).get(), "deep.png"), png);
  // rm walks a tree of any depth; the temporary folder's own clean-up would stop at the limit.
  EXPECT_EQ(std::system(("rm -rf '" + (dir / "pack").string() + "'").c_str()), 0);
}

}  // namespace
