// Broken and hostile input, end to end: each bad sheet gets its one line on standard error
// and exit status 1, the good sheets of the same run are still reordered, and no file that
// existed is damaged.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>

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
using testing_support::WriteBytes;
using testing_support::WritePng;

// A sheet whose PNG hardly compresses, so that writing it takes a while and much room.
olc::Sprite NoiseSheet(int width, int height) {
  olc::Sprite sheet = PatternSheet(width, height);
  uint32_t noise = 1;
  for (olc::Pixel& p : sheet.pColData) {
    noise = noise * 1664525u + 1013904223u;
    p.r = uint8_t(noise >> 24);
    p.g = uint8_t(noise >> 16);
    p.b = uint8_t(noise >> 8);
  }
  return sheet;
}

std::string Png(const olc::Sprite& sheet) {
  std::vector<unsigned char> png = EncodePng(sheet);
  return std::string(png.begin(), png.end());
}

// Every regular file in `dir` with its bytes; other entries with an empty string.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListFolder(dir))
    files[name] = fs::is_regular_file(fs::symlink_status(dir / name)) ? ReadBytes(dir / name) : "";
  return files;
}

// One bad input between two good sheets: the run reports exactly `error`, reorders the
// good sheets, and leaves every other entry of the folder as it was, with nothing added.
void ExpectOnlyTheBadSheetFails(const TempDir& dir, const std::string& bad, const std::string& error,
                                const std::string& case_name) {
  SCOPED_TRACE(case_name);
  const olc::Sprite a = PatternSheet(8, 32), b = PatternSheet(12, 16);
  WritePng(dir / "a.png", a);
  WritePng(dir / "b.png", b);
  std::map<std::string, std::string> before = Snapshot(dir.path());
  before.erase("a.png");
  before.erase("b.png");

  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "a.png", bad, "b.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err, error + "\n");
  EXPECT_EQ(ReadImage(dir / "a.png"), Reordered(a));
  EXPECT_EQ(ReadImage(dir / "b.png"), Reordered(b));
  std::map<std::string, std::string> after = Snapshot(dir.path());
  after.erase("a.png");
  after.erase("b.png");
  EXPECT_EQ(after, before);  // same names (no temporary files left), same bytes
}

struct BadInput {
  const char* what;
  std::string name;                           // as given on the command line
  std::function<void(const fs::path&)> make;  // creates it in the folder
  std::string error;                          // the whole line on standard error
};

std::string CannotRead(const std::string& name, const std::string& reason) {
  return "tessarow: cannot read '" + name + "': " + reason;
}
std::string CannotWrite(const std::string& name, const std::string& reason) {
  return "tessarow: cannot write '" + name + "': " + reason;
}

// The PNG of a 12 x 32 sheet (about 100 bytes, IDAT from byte 33) cut after `length`
// bytes (0 or less: counted from the end).
std::function<void(const fs::path&)> TruncatedPng(long length) {
  return [length](const fs::path& file) {
    std::string png = Png(PatternSheet(12, 32));
    WriteBytes(file, png.substr(0, size_t(length > 0 ? length : long(png.size()) + length)));
  };
}

TEST(BadInput, UnreadableSheetsAreReportedAndNothingElseIsTouched) {
  const std::string signature = "\x89PNG\r\n\x1a\n";
  const BadInput cases[] = {
      {"empty file", "empty.png", [](const fs::path& f) { WriteBytes(f, ""); },
       CannotRead("empty.png", "not a readable image")},
      {"PNG cut inside its signature", "cut.png", TruncatedPng(5), CannotRead("cut.png", "not a readable image")},
      {"PNG cut inside IHDR", "cut.png", TruncatedPng(20), CannotRead("cut.png", "not a readable image")},
      {"PNG cut after IHDR", "cut.png", TruncatedPng(33), CannotRead("cut.png", "not a readable image")},
      {"PNG cut inside IDAT", "cut.png", TruncatedPng(50), CannotRead("cut.png", "not a readable image")},
      {"PNG without IEND", "cut.png", TruncatedPng(-12), CannotRead("cut.png", "not a readable image")},
      {"random bytes after a PNG signature", "noise.png",
       [&](const fs::path& f) {
         std::string bytes = signature;
         uint32_t noise = 7;
         for (int i = 0; i < 4000; ++i) bytes += char((noise = noise * 1103515245u + 12345u) >> 24);
         WriteBytes(f, bytes);
       },
       CannotRead("noise.png", "not a readable image")},
      {"decompression bomb: 20000 x 20000 pixels announced in 70 bytes", "bomb.png",
       [](const fs::path& f) {
         std::string png = Png(PatternSheet(2, 2));
         png.replace(16, 8, std::string("\0\0\x4e\x20\0\0\x4e\x20", 8));
         WriteBytes(f, png);
       },
       CannotRead("bomb.png", "too large (20000 x 20000 pixels)")},
      {"PNG whose IDAT claims 1,929,380,114 bytes, far past its end", "liar.png",
       [](const fs::path& f) {
         std::string png = Png(PatternSheet(12, 32));
         png.replace(33, 4, "\x73\x00\x01\x12", 4);
         WriteBytes(f, png);
       },
       CannotRead("liar.png", "not a readable image")},
      {"PNG of 16 x 64 pixels whose data inflates to 16 MiB", "inflating.png",
       [](const fs::path& f) {
         WriteBytes(f, testing_support::PngOfRows(16, 64, 8, 6, false, std::string(16 << 20, '\0')));
       },
       CannotRead("inflating.png", "its data inflates to more than 16 x 64 pixels need")},
      {"PPM whose header says 0 x 0", "zero.ppm", [](const fs::path& f) { WriteBytes(f, "P6\n0 0\n255\n"); },
       CannotRead("zero.ppm", "not a readable image")},
      {"a folder", "folder.png", [](const fs::path& f) { fs::create_directory(f); },
       "tessarow: 'folder.png' is a folder; use -r to reorder the sheets in it"},
      {"a symbolic link to itself", "loop.png", [](const fs::path& f) { fs::create_symlink("loop.png", f); },
       CannotRead("loop.png", "too many levels of symbolic links")},
      {"a dangling symbolic link", "dangling.png", [](const fs::path& f) { fs::create_symlink("nowhere.png", f); },
       CannotRead("dangling.png", "no such file")},
  };
  for (const BadInput& c : cases) {
    TempDir dir;
    c.make(dir / c.name);
    ExpectOnlyTheBadSheetFails(dir, c.name, c.error, c.what);
  }
}

TEST(BadInput, SheetWithoutReadPermissionIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, whom permission bits do not stop";
  TempDir dir;
  WritePng(dir / "locked.png", PatternSheet(4, 16));
  ASSERT_EQ(chmod((dir / "locked.png").c_str(), 0), 0);
  ExpectOnlyTheBadSheetFails(dir, "locked.png", CannotRead("locked.png", "permission denied"), "no permission");
}

TEST(BadInput, UnwritableOutputsAreReportedAndNothingElseIsTouched) {
  const std::string sheet = Png(PatternSheet(4, 16));
  const BadInput cases[] = {
      {"a name ending in a backslash", "sheet.png\\", [&](const fs::path& f) { WriteBytes(f, sheet); },
       "tessarow: cannot write the output of 'sheet.png\\': its name after the last backslash is empty"},
      {"an output folder that does not exist", "in\\gone/s.png",
       [&](const fs::path& f) {
         fs::create_directory(f.parent_path());
         WriteBytes(f, sheet);
       },
       CannotWrite("gone/s.png", "no such file or directory")},
      {"an output path that is a folder", "in\\out.png",
       [&](const fs::path& f) {
         WriteBytes(f, sheet);
         fs::create_directory(f.parent_path() / "out.png");
       },
       CannotWrite("out.png", "is a directory")},
  };
  for (const BadInput& c : cases) {
    TempDir dir;
    c.make(dir / c.name);
    ExpectOnlyTheBadSheetFails(dir, c.name, c.error, c.what);
  }
}

// stb does not check CRCs, so a PNG with a wrong one still decodes; it is reordered and
// written as a sound PNG like any other.
TEST(BadInput, PngWithCrcErrorStillGivesAValidOutput) {
  TempDir dir;
  olc::Sprite sheet = PatternSheet(8, 16);
  std::string png = Png(sheet);
  png[29] = char(png[29] ^ 0x55);                          // IHDR's CRC
  png[png.size() - 1] = char(png[png.size() - 1] ^ 0x55);  // IEND's
  WriteBytes(dir / "crc.png", png);
  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "crc.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "crc.png"), Reordered(sheet));
  EXPECT_EQ(ReadBytes(dir / "crc.png"), Png(Reordered(sheet)));
}

// stb decodes a file that ends early, making up what is missing; those pixels must be
// blank, never leftover memory (which the valgrind run of these tests also watches for).
TEST(BadInput, ShortFilesAreBlankWhereTheyHaveNoData) {
  TempDir dir;
  // A 24-bit TGA, top row first, announcing 4 x 8 pixels but holding 3 rows.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 4;
  tga[14] = 8;
  tga[16] = 24;
  tga[17] = 0x20;
  olc::Sprite expected(4, 8);  // opaque black where there is no data
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      tga += std::string{char(x), char(y), char(100 + x + y)};  // B, G, R
      expected.SetPixel(x, y, olc::Pixel(uint8_t(100 + x + y), uint8_t(y), uint8_t(x), 255));
    }
  WriteBytes(dir / "short.tga", tga);
  RunResult run = RunTool(dir.path(), {"NESW", "4x1", "short.tga"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage(dir / "short.tga"), expected);

  // Short files of other formats, found by fuzzing: the same output every time.
  for (const char* name : {"short.bmp", "short.hdr", "short.jpg", "short.ppm", "short.tga"}) {
    const std::string fixture = ReadBytes(fs::path(TESSAROW_FIXTURES) / "fuzz" / name);
    std::string outputs[2];
    for (std::string& output : outputs) {
      WriteBytes(dir / name, fixture);
      run = RunTool(dir.path(), {"NESW", "1x1", name});
      EXPECT_EQ(run.status, 0) << name << ": " << run.err;
      output = ReadBytes(dir / name);
    }
    EXPECT_EQ(ReadBytes(dir / name).substr(1, 3), "PNG") << name;
    EXPECT_EQ(outputs[0], outputs[1]) << name;
  }
}

// A small tmpfs mounted for the test, when the system lets us.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const char* size) : path_(where) {
    fs::create_directory(path_);
    std::string options = std::string("size=") + size;
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) mounted_ = true;
    else error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  fs::path path_;
  bool mounted_ = false;
  std::string error_;
};

TEST(BadInput, FullDiskLeavesTheOldFileAndTheOtherSheetsAlone) {
  TempDir dir;
  SmallDisk disk(dir / "disk", "100k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs to fill: " << disk.error();
  // 65 KiB of PNG fits once on the 100 KiB disk, but not twice.
  const olc::Sprite big = NoiseSheet(128, 128), good = PatternSheet(8, 32);
  WritePng(dir / "disk" / "big.png", big);
  WritePng(dir / "good.png", good);
  const std::string before = ReadBytes(dir / "disk" / "big.png");
  ASSERT_GT(before.size(), 60000u);

  RunResult run = RunTool(dir.path(), {kOrder, "4x4", "disk/big.png", "good.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(run.err, CannotWrite("disk/big.png", "no space left on device") + "\n");
  EXPECT_EQ(ReadBytes(dir / "disk" / "big.png"), before);
  EXPECT_EQ(ListFolder(dir / "disk"), std::vector<std::string>{"big.png"});
  EXPECT_EQ(ReadImage(dir / "good.png"), Reordered(good));
}

// Killed while the new file is being written, the target is still the whole old file (or,
// had the rename already happened, the whole new one): never a part of either.
TEST(BadInput, RunKilledWhileWritingLeavesACompleteFile) {
  const olc::Sprite big = NoiseSheet(1536, 1536);
  const std::string old = Png(big);
  // Kills the tool as soon as its temporary file holds some bytes; notes that it did.
  const std::string killer =
      "(while kill -0 $$ 2>/dev/null; do for f in .big.png.tessarow-*; do "
      "if [ -s \"$f\" ]; then : >killed; kill -KILL $$; exit; fi; done; done) & true";
  bool killedMidWrite = false;
  for (int attempt = 0; attempt < 3 && !killedMidWrite; ++attempt) {
    TempDir dir;
    WriteBytes(dir / "big.png", old);
    RunResult run = RunTool(dir.path(), {kOrder, "4x4", "big.png"}, "", killer);
    killedMidWrite = run.status == 128 + SIGKILL && fs::exists(dir / "killed");
    if (killedMidWrite) EXPECT_EQ(ReadBytes(dir / "big.png"), old);
    else EXPECT_EQ(ReadImage(dir / "big.png"), Reordered(big)) << "status " << run.status;
  }
  EXPECT_TRUE(killedMidWrite) << "the run always finished before it could be killed";
}

}  // namespace
