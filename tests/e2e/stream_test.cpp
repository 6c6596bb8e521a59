// The streamed pass, end to end: outputs that replace later inputs through every kind of
// alias give what reading every sheet first gives, byte for byte; the memory budget; files
// that change behind the run's back; huge and endless inputs; and signals mid-run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "codec/sheet_save.h"
#include "files/output_name.h"
#include "stb_image_write.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kLimitsAddressSpace;
using testing_support::kOrder;
using testing_support::ListFolder;
using testing_support::PatternSheet;
using testing_support::PngChunk;
using testing_support::PngOfRows;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::Reordered;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WritePng;

// "s3.png" for ("s", 3); built up in steps: "literal" + string upsets g++ 12 here.
std::string Numbered(const char* prefix, int k) {
  std::string name = prefix;
  name += std::to_string(k);
  name += ".png";
  return name;
}

std::string Png(const olc::Sprite& sheet) {
  std::vector<unsigned char> png = EncodePng(sheet);
  return std::string(png.begin(), png.end());
}

// The pass as it was when every sheet was read before the first was written: each input is
// read as it is now, and each output file ends up holding the last sheet written to it.
// Returns the bytes every file in `dir` should then hold, by canonical path.
std::map<std::string, std::string> ReadAllFirst(const fs::path& dir, const std::string& output_dir,
                                                const std::vector<std::string>& inputs) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::canonical(entry.path())] = ReadBytes(entry.path());
  std::vector<olc::Sprite> read;
  for (const std::string& input : inputs) read.push_back(ReadImage(dir / input));
  for (size_t i = 0; i < inputs.size(); ++i) {
    fs::path output = dir / OutputPath(output_dir, inputs[i]);
    fs::path target = fs::weakly_canonical(output);
    files[target] = Png(Reordered(read[i]));
  }
  return files;
}

std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::canonical(entry.path())] = ReadBytes(entry.path());
  return files;
}

TEST(Stream, OutputsReplacingLaterInputsGiveWhatReadingEverySheetFirstGives) {
  struct Case {
    const char* alias;
    std::vector<std::string> inputs;
    std::function<void(const fs::path&)> links;  // made after the sheets are written
  } cases[] = {
      {"the same name twice", {"a.png", "a.png"}, nullptr},
      {"a backslash name", {"x\\a.png", "a.png"}, nullptr},
      {"./", {"x\\a.png", "./a.png", "b.png"}, nullptr},
      {"a symbolic link",
       {"x\\link.png", "a.png"},
       [](const fs::path& d) { fs::create_symlink("a.png", d / "link.png"); }},
      {"a symbolic link read",
       {"x\\a.png", "link.png"},
       [](const fs::path& d) { fs::create_symlink("a.png", d / "link.png"); }},
      {"a hard link",
       {"x\\a.png", "hard.png"},
       [](const fs::path& d) { fs::create_hard_link(d / "a.png", d / "hard.png"); }},
  };
  for (const Case& c : cases) {
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.alias) + ", -j " + jobs);
      TempDir dir;
      fs::create_directory(dir / "art");
      // Every input file its own size, so that a sheet read after it was replaced shows.
      int width = 3;
      for (const char* name :
           {"a.png", "b.png", "x\\a.png", "x\\b.png", "x\\link.png", "y\\b.png", "art/a.png", "art/b.png"})
        WritePng(dir / name, PatternSheet(width++, 16));
      if (c.links) c.links(dir.path());
      std::map<std::string, std::string> expected = ReadAllFirst(dir.path(), "", c.inputs);

      std::vector<std::string> args = {"-j", jobs};
      args.insert(args.end(), {kOrder, "4x4"});
      args.insert(args.end(), c.inputs.begin(), c.inputs.end());
      RunResult run = RunTool(dir.path(), args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(Contents(dir.path()), expected);
    }
  }
}

// One file through a bind mount and through its own path is one file: its two writes keep
// command-line order, so neither finds it changed since it was read, and the later's stays.
TEST(Stream, OneFileThroughABindMountIsWrittenInCommandLineOrder) {
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and unshare to bind-mount a folder";
  const char* wrapper = std::getenv("TESSAROW_TEST_WRAPPER");
  const std::string outer = wrapper ? wrapper : "";
  // The mount lives in the tool's own mount namespace and ends with it.
  const std::string mounted = "unshare -m sh -c 'mount --bind sub bind && exec \"$0\" \"$@\"' " + outer;
  setenv("TESSAROW_TEST_WRAPPER", mounted.c_str(), 1);
  const olc::Sprite first = PatternSheet(64, 256), second = PatternSheet(48, 128);
  for (int run_number = 0; run_number < 5; ++run_number) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "bind");
    WritePng(dir / "sub" / "d.png", first);
    WritePng(dir / "sub" / "e.png", second);
    RunResult run = RunTool(
        dir.path(), {"-j", "4", kOrder, "4x4", "sub/d.png", "bind/d.png", "bind/e.png", "sub/e.png", "./bind/e.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadImage(dir / "sub" / "d.png"), Reordered(first));
    EXPECT_EQ(ReadImage(dir / "sub" / "e.png"), Reordered(second));
    EXPECT_EQ(ListFolder(dir / "sub"), (std::vector<std::string>{"d.png", "e.png"}));
  }
  if (wrapper) setenv("TESSAROW_TEST_WRAPPER", outer.c_str(), 1);
  else unsetenv("TESSAROW_TEST_WRAPPER");
}

// Many pairs, each output replacing the input that follows it, stream through a window of
// a few sheets at a time; with few descriptors, most of the replaced inputs cannot be held
// open until their turn and are read whole at the start instead.
TEST(Stream, ABatchOfReplacedInputsGivesWhatReadingEverySheetFirstGives) {
  for (const char* limit : {"", "ulimit -n 96"}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    std::vector<std::string> inputs;
    for (int k = 0; k < 30; ++k) {
      std::string name = Numbered("t", k);
      WritePng(dir / ("u\\" + name), PatternSheet(4 + k, 16));
      WritePng(dir / name, PatternSheet(40 + k, 32));
      inputs.push_back("u\\" + name);
      inputs.push_back(name);
    }
    std::map<std::string, std::string> expected = ReadAllFirst(dir.path(), "", inputs);
    std::vector<std::string> args = {"-j", "3", "--memory", "64K", kOrder, "4x4"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    RunResult run = RunTool(dir.path(), args, "", limit);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Contents(dir.path()), expected);
  }
}

TEST(Stream, SmallBudgetStillWritesEverySheetAndRefusesOnlyWhatCannotFit) {
  if (!kLimitsAddressSpace) GTEST_SKIP() << "built with AddressSanitizer, which needs all the address space";
  TempDir dir;
  std::vector<std::string> args = {"--memory", "1K", kOrder, "4x4"};
  for (int k = 0; k < 6; ++k) {
    std::string name = Numbered("s", k);
    WritePng(dir / name, PatternSheet(8 + 20 * k, 32));
    args.push_back(name);
  }
  // A header announcing 16000 x 16000 pixels, with bytes enough behind it to be believed:
  // 1.9 GiB in flight, more than a process limited to 1 GiB of address space can have.
  std::string huge = Png(PatternSheet(2, 2));
  huge.replace(16, 8, std::string("\0\0\x3e\x80\0\0\x3e\x80", 8));
  huge.insert(33, std::string("\0\x02\0\0IDAT", 8) + std::string(0x20000, 'x') + "crc!");
  WriteBytes(dir / "huge.png", huge);
  args.insert(args.begin() + 7, "huge.png");

  RunResult run = RunTool(dir.path(), args, "", "ulimit -v 1000000");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_TRUE(std::regex_match(run.err, std::regex("tessarow: cannot read 'huge.png': too large for the memory "
                                                   "budget \\(16000 x 16000 pixels needs 1954 MiB, budget 1 MiB\\)\n")))
      << run.err;
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(ReadImage(dir / (Numbered("s", k))), Reordered(PatternSheet(8 + 20 * k, 32))) << k;
  EXPECT_EQ(ReadBytes(dir / "huge.png"), huge);

  // Malformed sizes stop the run before anything is read.
  for (const char* size : {"", "0", "12Q", "-5M", "1.5G"}) {
    run = RunTool(dir.path(), {"--memory", size, kOrder, "4x4", "s0.png"});
    EXPECT_EQ(run.status, 255) << size;
  }
}

// Under a tight address space every sheet is still read and written, or refused for memory
// in so many words: never called unreadable, never an abort.
TEST(Stream, LowMemoryIsReportedAsSuch) {
  if (!kLimitsAddressSpace) GTEST_SKIP() << "built with AddressSanitizer, which needs all the address space";
  TempDir dir;
  std::vector<std::string> args = {"-j", "16", "NESW", "64x64"};
  const olc::Sprite sheet = PatternSheet(832, 1344);
  for (int k = 0; k < 16; ++k) {
    std::string name = "lpc" + std::to_string(k) + ".png";
    WritePng(dir / name, sheet);
    args.push_back(name);
  }
  for (const char* limit : {"ulimit -v 30000", "ulimit -v 120000", "ulimit -v 300000"}) {
    RunResult run = RunTool(dir.path(), args, "", limit);
    SCOPED_TRACE(limit);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
    EXPECT_EQ(run.err.find("not a readable image"), std::string::npos) << run.err;
    if (run.status == 1) {
      EXPECT_NE(run.err.find("memory"), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
  }
}

// The same for palette sheets that use all 256 opaque colours, which leave no index for the
// blank lines and are widened to RGBA after their decode. --memory lets all of them in at
// once, more than the address space holds.
TEST(Stream, LowMemoryIsReportedAsSuchForFullPaletteSheets) {
  if (!kLimitsAddressSpace) GTEST_SKIP() << "built with AddressSanitizer, which needs all the address space";
  TempDir dir;
  constexpr int kSide = 4096;
  std::string palette, rows;
  for (int i = 0; i < 256; ++i) palette += {char(i), char(255 - i), char(i * 7)};
  for (int y = 0; y < kSide; ++y) {
    rows += '\0';
    for (int x = 0; x < kSide; ++x) rows += char(x / 4 + y);
  }
  const std::string png = PngOfRows(kSide, kSide, 8, 3, false, rows).insert(33, PngChunk("PLTE", palette));
  std::vector<std::string> args = {"--memory", "10G", "-j", "3", "NESW", "64x64"};
  for (int k = 0; k < 3; ++k) {
    WriteBytes(dir / Numbered("s", k), png);
    args.push_back(Numbered("s", k));
  }
  // A run stuck for want of memory is killed rather than left to hold up the suite.
  const char* wrapper = std::getenv("TESSAROW_TEST_WRAPPER");
  const std::string kept = wrapper ? wrapper : "";
  setenv("TESSAROW_TEST_WRAPPER", ("timeout -s KILL 60 " + kept).c_str(), 1);
  for (const char* limit : {"ulimit -v 250000", "ulimit -v 290000", "ulimit -v 330000"}) {
    SCOPED_TRACE(limit);
    for (int k = 0; k < 3; ++k) WriteBytes(dir / Numbered("s", k), png);
    RunResult run = RunTool(dir.path(), args, "", limit);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.err;
    if (run.status == 1) {
      EXPECT_NE(run.err.find("memory"), std::string::npos) << run.err;
    }
  }
  if (wrapper) setenv("TESSAROW_TEST_WRAPPER", kept.c_str(), 1);
  else unsetenv("TESSAROW_TEST_WRAPPER");
}

// A sheet given twice, each sheet over the budget: whichever header is read first, the later
// copy never holds the budget its earlier one needs to be written first.
TEST(Stream, ASheetGivenTwiceUnderATinyBudgetIsWrittenTwice) {
  TempDir dir;
  const char* wrapper = std::getenv("TESSAROW_TEST_WRAPPER");
  const std::string kept = wrapper ? wrapper : "";
  setenv("TESSAROW_TEST_WRAPPER", ("timeout -s KILL 60 " + kept).c_str(), 1);
  // The headers are read side by side, in no set order: many runs try many orders.
  for (int run = 0; run < 40; ++run) {
    WritePng(dir / "a.png", PatternSheet(16, 32));
    WritePng(dir / "b.png", PatternSheet(24, 32));
    RunResult result = RunTool(dir.path(), {"--memory", "1K", "-j", "4", kOrder, "4x4", "a.png", "b.png", "a.png"});
    ASSERT_EQ(result.status, 0) << run << "\n" << result.err;
    EXPECT_EQ(ReadImage(dir / "a.png"), Reordered(PatternSheet(16, 32)));
  }
  if (wrapper) setenv("TESSAROW_TEST_WRAPPER", kept.c_str(), 1);
  else unsetenv("TESSAROW_TEST_WRAPPER");
}

// Many workers' stacks alone would fill this address space: fewer workers do the sheets.
TEST(Stream, ATightAddressSpaceRunsFewerWorkersRatherThanRefusingSheets) {
  if (!kLimitsAddressSpace) GTEST_SKIP() << "built with AddressSanitizer, which needs all the address space";
  TempDir dir;
  for (const char* jobs : {"64", "999999999"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> args = {"-j", jobs, kOrder, "4x4"};
    for (int k = 0; k < 3; ++k) {
      WritePng(dir / Numbered("s", k), PatternSheet(8 + 4 * k, 32));
      args.push_back(Numbered("s", k));
    }
    RunResult run = RunTool(dir.path(), args, "", "ulimit -v 200000");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(ReadImage(dir / Numbered("s", k)), Reordered(PatternSheet(8 + 4 * k, 32))) << k;
  }
}

TEST(Stream, HugeFilesAndDevicesAreRefusedFromTheirFirstBytes) {
  TempDir dir;
  auto sparse = [&](const char* name, off_t size) {
    int fd = open((dir / name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
  };
  sparse("zeros.png", off_t(1900) << 20);
  sparse("past-int.png", off_t(3) << 30);
  fs::create_symlink("/dev/zero", dir / "zero.png");
  // Reading any of them whole would take far more than this.
  RunResult run = RunTool(dir.path(), {"NESW", "4x4", "zeros.png", "past-int.png", "zero.png"}, "",
                          kLimitsAddressSpace ? "ulimit -v 400000" : "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarow: cannot read 'zeros.png': not a readable image\n"
            "tessarow: cannot read 'past-int.png': too large to load\n"
            "tessarow: cannot read 'zero.png': not a readable image\n");
  EXPECT_EQ(fs::file_size(dir / "zeros.png"), uintmax_t(1900) << 20);
}

// Only a JPEG's header can come late, behind its metadata: it is looked for further in.
TEST(Stream, AJpegHeaderBehindMegabytesOfMetadataIsStillFound) {
  TempDir dir;
  std::string jpeg;
  const olc::Sprite sheet = PatternSheet(16, 16);
  stbi_write_jpg_to_func(
      [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size_t(size));
      },
      &jpeg, 16, 16, 4, sheet.GetData(), 100);
  ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  std::string metadata = std::string("\xFF\xE1\xFF\xFF", 4) + std::string(65533, 'x');
  for (int i = 0; i < 40; ++i) jpeg.insert(2, metadata);  // 2.6 MB of APP1 segments
  WriteBytes(dir / "meta.jpg", jpeg);
  RunResult run = RunTool(dir.path(), {"-n", "--memory", "1G", "NESW", "4x4", "meta.jpg"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "tessarow: dry run: 'meta.jpg' -> 'meta.jpg': 16 x 16, 1 block\n"
            "tessarow: dry run: the largest sheet, 'meta.jpg', needs 3 MiB (budget 1024 MiB)\n");
}

// A FIFO whose writer the test holds: the run blocks on it until the test says.
class Fifo {
 public:
  explicit Fifo(const fs::path& path) : path_(path) {
    mkfifo(path.c_str(), 0644);
    // A tool that was stopped may have closed its end before the test writes.
    std::signal(SIGPIPE, SIG_IGN);
  }
  // Waits until the tool opens it for reading.
  void Open() { fd_ = open(path_.c_str(), O_WRONLY); }
  void Send(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = write(fd_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += size_t(n);
    }
    close(fd_);
    fd_ = -1;
  }
  ~Fifo() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

// The tool started in `dir` with `args`, headless; its standard error goes to `err`. With
// `ignored`, that signal is ignored from its start, as nohup does with SIGHUP.
pid_t StartTool(const fs::path& dir, const std::vector<std::string>& args, const fs::path& err, int ignored = 0) {
  pid_t child = fork();
  if (child == 0) {
    if (ignored) std::signal(ignored, SIG_IGN);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<std::string> strings{TESSAROW_BINARY};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    if (chdir(dir.c_str()) != 0 || !freopen(err.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

int WaitFor(pid_t child) {
  int raw = 0;
  waitpid(child, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// The signals a process catches, or ignores: the SigCgt or SigIgn mask of its status.
uint64_t SignalMask(pid_t process, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  return 0;
}

bool InMask(uint64_t mask, int signal_number) { return (mask >> (signal_number - 1)) & 1; }

// Waits until the tool catches `signal_number`: its pass has begun.
void WaitUntilCaught(pid_t tool, int signal_number) {
  while (!InMask(SignalMask(tool, "SigCgt"), signal_number)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(Stream, AFileChangedSinceItWasReadIsLeftAsItIs) {
  TempDir capture, dir;
  const olc::Sprite first = PatternSheet(4, 16), second = PatternSheet(6, 16);
  WritePng(dir / "a.png", second);
  Fifo fifo(dir / "q\\a.png");
  // q\a.png's output replaces a.png, so a.png is read before anything else; then the run's
  // one worker waits for q\a.png.
  pid_t tool = StartTool(dir.path(), {"-j", "1", kOrder, "4x4", "q\\a.png", "a.png", "r\\new.png"}, capture / "err");
  WritePng(dir / "r\\new.png", first);
  fifo.Open();
  const std::string saved = Png(PatternSheet(9, 16));  // another program saves a.png
  WriteBytes(dir / "a.tmp", saved);
  fs::rename(dir / "a.tmp", dir / "a.png");
  WritePng(dir / "new.png", second);  // a new output name appearing meanwhile is no conflict
  fifo.Send(Png(first));
  EXPECT_EQ(WaitFor(tool), 1);
  EXPECT_EQ(ReadBytes(capture / "err"),
            "tessarow: 'a.png' changed since it was read; left as it is\n"
            "tessarow: 'a.png' changed since it was read; left as it is\n");
  EXPECT_EQ(ReadBytes(dir / "a.png"), saved);
  EXPECT_EQ(ReadImage(dir / "new.png"), Reordered(first));
  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.png", "new.png", "q\\a.png", "r\\new.png"}));
}

TEST(Stream, SignalsStopTheRunAfterTheWritesInFlight) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempDir capture, dir;
    std::vector<std::string> args = {kOrder, "4x4"};
    std::vector<olc::Sprite> inputs;
    // Sheet 6 comes through a pipe, under a name whose output is a new file: a signal that
    // is handled only after its bytes came lets it be written like any other.
    for (int k = 0; k < 10; ++k) {
      std::string name = Numbered("s", k);
      inputs.push_back(PatternSheet(4 + k, 16));
      if (k != 5) WritePng(dir / name, inputs.back());
      args.push_back(k == 5 ? "q\\" + name : name);
    }
    Fifo fifo(dir / ("q\\" + Numbered("s", 5)));
    pid_t tool = StartTool(dir.path(), args, capture / "err");
    fifo.Open();  // the run is now waiting for sheet 6
    kill(tool, signal_number);
    fifo.Send(Png(inputs[5]));
    EXPECT_EQ(WaitFor(tool), 128 + signal_number);

    // The line is fitted to 80 columns; read it as one.
    const std::string err = std::regex_replace(ReadBytes(capture / "err"), std::regex("\n  "), " ");
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(err, match, std::regex("stopped by SIG(INT|TERM|HUP): ([0-9]+) of 10 sheets written")))
        << err;
    // Sheets after the pipe need not wait for it: each output is the sheet reordered or
    // left as it was, and the line names the sheets not written when they are the last ones.
    std::vector<bool> reordered;
    for (int k = 0; k < 10; ++k) {
      const fs::path output = dir / Numbered("s", k);
      const bool done = k == 5 ? fs::exists(output) : ReadImage(output) == Reordered(inputs[size_t(k)]);
      if (!done && k != 5) {
        EXPECT_EQ(ReadImage(output), inputs[size_t(k)]) << k;
      }
      reordered.push_back(done);
    }
    const int written = int(std::count(reordered.begin(), reordered.end(), true));
    EXPECT_EQ(std::stoi(match[2]), written) << err;
    const auto firstNot = std::find(reordered.begin(), reordered.end(), false);
    const int from = int(firstNot - reordered.begin());
    const bool suffix = std::find(firstNot, reordered.end(), true) == reordered.end();
    if (from == 9) {
      EXPECT_NE(err.find("; sheet 10 ('s9.png') was not"), std::string::npos) << err;
    } else if (from < 9 && suffix) {
      std::string rest = "; sheets ";
      rest += std::to_string(from + 1);
      rest += "-10 ('" + args[2 + size_t(from)] + "' to 's9.png') were not";
      EXPECT_NE(err.find(rest), std::string::npos) << err;
    } else if (from < 9) {
      // Not a range: the line lists the sheets not written, from the first of them.
      EXPECT_NE(err.find(" ('" + args[2 + size_t(from)] + "'"), std::string::npos) << err;
    }
    for (const std::string& name : ListFolder(dir.path())) EXPECT_EQ(name.find("tessarow"), std::string::npos) << name;
  }
}

// The sheet numbers (from 1) a stop line names as not written: "sheets 4, 6 and 8-10 (...)".
std::set<int> NamedNotWritten(const std::string& line) {
  std::set<int> named;
  std::smatch match;
  if (!std::regex_search(line, match, std::regex("; sheets? ([0-9, and-]+) \\("))) return named;
  const std::string list = std::regex_replace(match[1].str(), std::regex(" and "), ", ");
  const std::regex range("([0-9]+)(-([0-9]+))?");
  for (std::sregex_iterator it(list.begin(), list.end(), range), end; it != end; ++it) {
    const int from = std::stoi((*it)[1]), to = (*it)[3].matched ? std::stoi((*it)[3]) : from;
    for (int k = from; k <= to; ++k) named.insert(k);
  }
  return named;
}

// A second signal ends the run at once, while writes run out of order on several threads:
// its line counts exactly the sheets replaced and names every other one, whatever the
// moment. Tried at several moments; each must hold.
TEST(Stream, SecondSignalLineSaysExactlyWhichSheetsWereWritten) {
  TempDir dir;
  std::vector<std::string> names;
  std::map<std::string, std::string> originals;
  for (int k = 0; k < 160; ++k) {
    // Large noisy sheets among the small ones keep writes under way when the signals come.
    olc::Sprite sheet = PatternSheet(k % 20 == 7 ? 512 : 4, k % 20 == 7 ? 1024 : 16);
    uint32_t noise = uint32_t(k) + 1;
    if (sheet.width == 512)
      for (olc::Pixel& p : sheet.pColData) p.r = uint8_t((noise = noise * 1664525u + 1013904223u) >> 24);
    names.push_back(Numbered("s", k));
    originals[names.back()] = Png(sheet);
  }
  for (int delay_ms : {0, 10, 40, 100}) {
    SCOPED_TRACE(delay_ms);
    for (const std::string& name : names) WriteBytes(dir / name, originals[name]);
    std::vector<std::string> args = {"-j", "4", "--data", "SWNE", "4x4"};
    args.insert(args.end(), names.begin(), names.end());
    TempDir capture;
    pid_t tool = StartTool(dir.path(), args, capture / "err");
    // From the first sheet written on, the run is watching for signals.
    for (int wait = 0; wait < 2000 && ReadBytes(dir / names[0]) == originals[names[0]]; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(tool, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(tool, SIGINT);
    const int status = WaitFor(tool);
    const std::string err = std::regex_replace(ReadBytes(capture / "err"), std::regex("\n  "), " ");
    std::smatch match;
    if (status == 0) continue;  // done before the signals came
    ASSERT_TRUE(std::regex_search(err, match, std::regex("stopped by SIGINT: ([0-9]+) of 160 sheets written[^\n]*")))
        << err;
    const std::set<int> named = NamedNotWritten(match[0]);
    int replaced = 0;
    for (int k = 0; k < 160; ++k) {
      const bool changed = ReadBytes(dir / names[size_t(k)]) != originals[names[size_t(k)]];
      replaced += changed;
      EXPECT_NE(changed, named.count(k + 1) == 1) << names[size_t(k)] << ": " << match[0];
    }
    EXPECT_EQ(replaced, std::stoi(match[1])) << match[0];
  }
}

// Runs the tool in `dir` with standard error on `error_fd` and standard output on
// /dev/null, with SIGPIPE as a shell leaves it; its exit status, or 128 + signal.
int RunWithStandardError(const fs::path& dir, const std::vector<std::string>& args, int error_fd) {
  pid_t child = fork();
  if (child == 0) {
    dup2(error_fd, STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    std::vector<std::string> strings{TESSAROW_BINARY};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    unsetenv("DISPLAY");
    if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return WaitFor(child);
}

// A pipe whose reading end is closed.
int ClosedPipe() {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(ends[0]);
  return ends[1];
}

// A reader that went away does not end the run: with standard error a pipe whose reading
// end is closed, every message fails to be written, and the sheets are still written.
TEST(Stream, BrokenPipeOnStandardErrorDoesNotStopTheRun) {
  TempDir dir;
  std::vector<std::string> args = {"-j", "2", kOrder, "4x4"};
  for (int k = 0; k < 8; ++k) {
    std::string name = "missing";
    name += std::to_string(k);
    args.push_back(name);
  }
  WritePng(dir / "last.png", PatternSheet(4, 16));
  args.push_back("last.png");
  const int pipe_end = ClosedPipe();
  ASSERT_GE(pipe_end, 0);
  int status = RunWithStandardError(dir.path(), args, pipe_end);
  close(pipe_end);
  EXPECT_LT(status, 128) << "ended by signal " << status - 128;
  EXPECT_EQ(ReadImage(dir / "last.png"), Reordered(PatternSheet(4, 16)));
}

// The dry run's report is all it makes: when standard error loses it, the run fails.
TEST(Stream, ADryRunWhoseReportIsLostFails) {
  TempDir dir;
  WritePng(dir / "a.png", PatternSheet(4, 16));
  const std::string saved = ReadBytes(dir / "a.png");
  for (const char* where : {"/dev/full", "a closed pipe"}) {
    SCOPED_TRACE(where);
    const int fd = std::string(where) == "/dev/full" ? open("/dev/full", O_WRONLY | O_CLOEXEC) : ClosedPipe();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(RunWithStandardError(dir.path(), {"-n", kOrder, "4x4", "a.png"}, fd), 1);
    close(fd);
  }
  EXPECT_EQ(ReadBytes(dir / "a.png"), saved);
}

}  // namespace

namespace {

// A read that waits for a pipe, in the pass or in the reading ahead, ends on the first
// signal: the sheets from the one not drawn on are not written, and the line says so.
TEST(Stream, ASignalEndsAReadThatWaitsForAPipe) {
  const std::string kPipeRefused = "tessarow: cannot write 'f.png': not a regular file\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "f.png" is the pipe
    bool writerHeld;                // a writer that never writes, or none at all
    std::string stopped;
    bool laterWritten = false;  // c.png, not held back by the pipe, is written before the signal
  };
  const Case cases[] = {
      {"in the pass, writer held",
       {"-j", "1", "a.png", "f.png", "c.png"},
       true,
       "tessarow: stopped by SIGINT: 1 of 3 sheets written; sheets 2-3 ('f.png' to 'c.png') were not\n"},
      {"in the pass, no writer",
       {"f.png", "c.png"},
       false,
       "tessarow: stopped by SIGINT: 1 of 2 sheets written; sheet 1 ('f.png') was not\n",
       true},
      // x\f.png's output would replace f.png, which is opened ahead of the pass and read in
      // its turn; the pipe is no file to replace.
      {"opened ahead, writer held",
       {"x\\f.png", "f.png"},
       true,
       kPipeRefused + "tessarow: stopped by SIGINT: 0 of 2 sheets written; sheet 2 ('f.png') was not\n"},
      {"opened ahead, no writer",
       {"x\\f.png", "f.png"},
       false,
       kPipeRefused + "tessarow: stopped by SIGINT: 0 of 2 sheets written; sheet 2 ('f.png') was not\n"},
  };
  const olc::Sprite sheet = PatternSheet(4, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir capture, dir;
    for (const char* name : {"a.png", "c.png", "x\\f.png"}) WritePng(dir / name, sheet);
    Fifo fifo(dir / "f.png");
    std::vector<std::string> args = {"-q", kOrder, "4x4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    pid_t tool = StartTool(dir.path(), args, capture / "err");
    if (c.writerHeld) fifo.Open();  // the tool has opened it: its pass has begun
    else WaitUntilCaught(tool, SIGINT);
    // Where a sheet before the pipe is refused, its line comes first.
    for (int tries = 0; c.stopped.rfind(kPipeRefused, 0) == 0 && tries < 1000; ++tries) {
      if (ReadBytes(capture / "err") == kPipeRefused) break;
      usleep(10000);
    }
    for (int tries = 0; c.laterWritten && tries < 1000; ++tries) {
      if (ReadImage(dir / "c.png") == Reordered(sheet)) break;
      usleep(10000);
    }
    kill(tool, SIGINT);
    EXPECT_EQ(WaitFor(tool), 128 + SIGINT);
    // The line is fitted to 80 columns; read it as one.
    EXPECT_EQ(std::regex_replace(ReadBytes(capture / "err"), std::regex("\n  "), " "), c.stopped);
    const bool first = std::find(c.args.begin(), c.args.end(), "a.png") != c.args.end();
    EXPECT_EQ(ReadImage(dir / "a.png"), first ? Reordered(sheet) : sheet);
    EXPECT_EQ(ReadImage(dir / "c.png"), c.laterWritten ? Reordered(sheet) : sheet);
    EXPECT_EQ(ReadImage(dir / "x\\f.png"), sheet);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.png", "c.png", "f.png", "x\\f.png"}));
  }
}

// A sheet that is slow to arrive holds back neither the later sheets' reads nor their
// draws and writes; the lines still come in command-line order.
TEST(Stream, ASlowSheetHoldsBackNoLaterSheet) {
  const olc::Sprite sheet = PatternSheet(4, 16), other = PatternSheet(6, 32);
  TempDir capture, dir;
  WritePng(dir / "b.png", sheet);
  WritePng(dir / "c.png", other);
  Fifo fifo(dir / "a.png");
  pid_t tool =
      StartTool(dir.path(), {"-v", "-j", "2", "-o", "out", kOrder, "4x4", "a.png", "b.png", "c.png"}, capture / "err");
  fifo.Open();
  bool laterWritten = false;
  for (int tries = 0; !laterWritten && tries < 2000; ++tries) {
    laterWritten = fs::exists(dir / "out/b.png") && fs::exists(dir / "out/c.png");
    usleep(5000);
  }
  EXPECT_TRUE(laterWritten);
  fifo.Send(Png(other));
  EXPECT_EQ(WaitFor(tool), 0);
  EXPECT_EQ(ReadImage(dir / "out/a.png"), Reordered(other));
  EXPECT_EQ(ReadImage(dir / "out/b.png"), Reordered(sheet));
  EXPECT_EQ(ReadImage(dir / "out/c.png"), Reordered(other));
  const std::string err = ReadBytes(capture / "err");
  EXPECT_LT(err.find("'a.png'"), err.find("'b.png'")) << err;
  EXPECT_LT(err.find("'b.png'"), err.find("'c.png'")) << err;
}

// --stack ends on a signal as the pass does, with its line, whether the signal comes as a
// layer's header or its pixels are waited for; nothing is written.
TEST(Stream, ASignalStopsAStack) {
  for (const bool headerRead : {false, true}) {
    SCOPED_TRACE(headerRead);
    TempDir capture, dir;
    const olc::Sprite sheet = PatternSheet(4, 16);
    WritePng(dir / "a.png", sheet);
    Fifo fifo(dir / "f.png");
    pid_t tool = StartTool(dir.path(), {"-q", "--stack", "x.png", "SWNE", "4x4", "a.png", "f.png"}, capture / "err");
    fifo.Open();
    // The header written, the rest of the file is waited for.
    if (headerRead) fifo.Send(ReadBytes(dir / "a.png").substr(0, 40));
    WaitUntilCaught(tool, SIGINT);
    usleep(100000);
    kill(tool, SIGINT);
    EXPECT_EQ(WaitFor(tool), 128 + SIGINT);
    EXPECT_EQ(std::regex_replace(ReadBytes(capture / "err"), std::regex("\n  "), " "),
              "tessarow: stopped by SIGINT: 0 of 1 sheets written; sheet 1 ('x.png') was not\n");
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.png", "f.png"}));
  }
}

// Signals ignored from the start (nohup, a shell's background job) stay ignored; the others
// are still caught.
TEST(Stream, SignalsIgnoredAtStartStayIgnored) {
  for (int ignored : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(ignored);
    TempDir capture, dir;
    const olc::Sprite first = PatternSheet(4, 16), second = PatternSheet(6, 16);
    WritePng(dir / "a.png", first);
    WritePng(dir / "c.png", second);
    Fifo fifo(dir / "q\\b.png");
    pid_t tool = StartTool(dir.path(), {"-q", kOrder, "4x4", "a.png", "q\\b.png", "c.png"}, capture / "err", ignored);
    fifo.Open();
    const uint64_t caught = SignalMask(tool, "SigCgt"), ignoredMask = SignalMask(tool, "SigIgn");
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM})
      EXPECT_EQ(InMask(caught, signal_number), signal_number != ignored) << signal_number;
    EXPECT_TRUE(InMask(ignoredMask, ignored));
    kill(tool, ignored);
    fifo.Send(Png(first));
    EXPECT_EQ(WaitFor(tool), 0);
    EXPECT_EQ(ReadBytes(capture / "err"), "");
    EXPECT_EQ(ReadImage(dir / "a.png"), Reordered(first));
    EXPECT_EQ(ReadImage(dir / "b.png"), Reordered(first));
    EXPECT_EQ(ReadImage(dir / "c.png"), Reordered(second));
  }
}

// A file the folder walk found is read only while it is a regular file: one swapped for a
// pipe behind the run's back is refused at once, whether anyone writes to it or not.
TEST(Stream, AFoundFileSwappedForAPipeIsRefused) {
  TempDir capture, dir;
  const olc::Sprite sheet = PatternSheet(4, 16);
  fs::create_directory(dir / "pack");
  for (const char* name : {"pack/a.png", "pack/b.png", "pack/c.png"}) WritePng(dir / name, sheet);
  // The named pipe holds the run, one sheet at a time, until the pack is changed.
  Fifo hold(dir / "q\\hold.png");
  pid_t tool = StartTool(dir.path(), {"-q", "-j", "1", "-r", kOrder, "4x4", "q\\hold.png", "pack"}, capture / "err");
  hold.Open();
  fs::remove(dir / "pack/a.png");
  fs::remove(dir / "pack/b.png");
  mkfifo((dir / "pack/a.png").c_str(), 0644);
  Fifo silent(dir / "pack/b.png");
  int writer = open((dir / "pack/b.png").c_str(), O_RDWR);  // a writer that never writes
  hold.Send(Png(sheet));
  EXPECT_EQ(WaitFor(tool), 1);
  close(writer);
  EXPECT_EQ(ReadBytes(capture / "err"),
            "tessarow: cannot read 'pack/a.png': not a regular file\n"
            "tessarow: cannot read 'pack/b.png': not a regular file\n");
  EXPECT_EQ(ReadImage(dir / "hold.png"), Reordered(sheet));
  EXPECT_EQ(ReadImage(dir / "pack/c.png"), Reordered(sheet));
}

}  // namespace
