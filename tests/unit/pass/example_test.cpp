#include <sys/stat.h>

#include <array>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "cli/option_values.h"
#include "files/output_name.h"
#include "pass/example.h"
#include "screen.h"
#include "scripted_platform.h"
#include "sheet/block_plan.h"
#include "sheet/run_config.h"
#include "test_support.h"
#include "view/pass_preview.h"

namespace {

using testing_support::Blank;
using testing_support::PasteRows;
using testing_support::PatternSheet;
using testing_support::Rows;
using testing_support::TempDir;
namespace fs = std::filesystem;

// The options of a run with `directions` on frames `frame_height` high over `jobs`.
RunOptions OptionsFor(const std::string& directions, int32_t frame_height, std::vector<SheetJob> jobs) {
  RunOptions options;
  std::string err;
  EXPECT_TRUE(ReadDirections(directions, options.outputOrder, &err)) << err;
  frameHeight = frame_height;
  options.geometry = RunGeometry(BlockAxis::kRows);
  options.sheetJobs = std::move(jobs);
  return options;
}

// Runs the pass on `inputs` (written as PNG files) and returns what it wrote for each.
std::vector<olc::Sprite> Reorder(const std::string& directions, int32_t frame_height,
                                 const std::vector<olc::Sprite>& inputs) {
  TempDir dir;
  std::vector<SheetJob> jobs;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string file = (dir / ("sheet" + std::to_string(i) + ".png")).string();
    testing_support::WritePng(file, inputs[i]);
    jobs.push_back({file, file, false});
  }
  Example app(OptionsFor(directions, frame_height, jobs));
  EXPECT_FALSE(app.OnUserCreate());
  EXPECT_FALSE(app.result().anySheetFailed);
  std::vector<olc::Sprite> outputs;
  for (const SheetJob& job : jobs) outputs.push_back(testing_support::ReadImage(job.output));
  return outputs;
}

olc::Sprite ReorderOne(const std::string& directions, int32_t frame_height, const olc::Sprite& in) {
  return Reorder(directions, frame_height, {in}).at(0);
}

TEST(Reorder, NeswOnWholeBlocksKeepsEveryOpaquePixel) {
  olc::Sprite in = PatternSheet(5, 32);
  EXPECT_EQ(ReorderOne("NESW", 4, in), in);
}

TEST(Reorder, SwneMovesEachFrameRowToItsDirectionSlot) {
  olc::Sprite in = PatternSheet(3, 64);
  olc::Sprite expected = Blank(3, 64);
  PasteRows(expected, 32, in, 0, 16);   // south
  PasteRows(expected, 48, in, 16, 16);  // west
  PasteRows(expected, 0, in, 32, 16);   // north
  PasteRows(expected, 16, in, 48, 16);  // east
  EXPECT_EQ(ReorderOne("SWNE", 16, in), expected);
}

TEST(Reorder, EveryBlockIsReorderedTheSameWay) {
  olc::Sprite in = PatternSheet(2, 24);  // three blocks of frame height 2
  olc::Sprite expected = Blank(2, 24);
  for (int block = 0; block < 3; ++block) {
    int base = block * 8;
    PasteRows(expected, base + 6, in, base + 0, 2);  // W
    PasteRows(expected, base + 0, in, base + 2, 2);  // N
    PasteRows(expected, base + 2, in, base + 4, 2);  // E
    PasteRows(expected, base + 4, in, base + 6, 2);  // S
  }
  EXPECT_EQ(ReorderOne("WNES", 2, in), expected);
}

TEST(Reorder, RowsBelowTheLastWholeBlockStayBlank) {
  olc::Sprite in = PatternSheet(4, 100);  // 100 / 16 = 6 frame rows: one block
  olc::Sprite out = ReorderOne("NESW", 16, in);
  EXPECT_EQ(Rows(out, 0, 64), Rows(in, 0, 64));
  EXPECT_EQ(Rows(out, 64, 36), Blank(4, 36));
}

// A frame size too tall for the sheet is a mistake: writing it would leave a blank image.
TEST(Reorder, SheetLowerThanOneBlockIsRefusedAndLeftAsItIs) {
  TempDir dir;
  const olc::Sprite low = PatternSheet(7, 63);
  const std::string file = (dir / "low.png").string();
  testing_support::WritePng(file, low);
  std::ostringstream captured;
  std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
  Example app(OptionsFor("SWNE", 16, {{file, file, false}}));
  app.OnUserCreate();
  std::cerr.rdbuf(saved);
  EXPECT_TRUE(app.result().anySheetFailed);
  EXPECT_EQ(captured.str(),
            "tessarow: '" + file + "' is 63 pixels high, less than one block of four 16-pixel rows; not written\n");
  EXPECT_EQ(testing_support::ReadImage(file), low);
}

TEST(Reorder, RepeatedLettersOverlayLaterSlotsOpaquePixels) {
  olc::Sprite in = PatternSheet(2, 8);
  // Slot 1 is transparent in its first column, so slot 0 shows through there.
  in.SetPixel(0, 2, olc::Pixel(9, 9, 9, 0));
  in.SetPixel(0, 3, olc::Pixel(9, 9, 9, 100));
  olc::Sprite expected = Blank(2, 8);
  PasteRows(expected, 0, in, 2, 2);  // slot 1 on top of slot 0 ...
  expected.SetPixel(0, 2 - 2, in.GetPixel(0, 0));
  expected.SetPixel(0, 3 - 2, in.GetPixel(0, 1));
  PasteRows(expected, 4, in, 6, 2);  // slot 3 covers slot 2 entirely
  EXPECT_EQ(ReorderOne("NNSS", 2, in), expected);
}

TEST(Reorder, MaskRuleDropsEveryPixelThatIsNotFullyOpaque) {
  olc::Sprite in = PatternSheet(3, 4);
  in.SetPixel(0, 0, olc::Pixel(255, 0, 0, 128));
  in.SetPixel(1, 0, olc::Pixel(255, 0, 0, 0));
  in.SetPixel(2, 0, olc::Pixel(10, 20, 30, 255));
  in.SetPixel(0, 3, olc::Pixel(1, 2, 3, 254));
  olc::Sprite expected = in;
  expected.SetPixel(0, 0, olc::BLANK);
  expected.SetPixel(1, 0, olc::BLANK);
  expected.SetPixel(0, 3, olc::BLANK);
  EXPECT_EQ(ReorderOne("NESW", 1, in), expected);
}

// Every channel distinct, and alphas of 255, 254, 128, 1 and 0 spread over every row.
olc::Sprite MixedAlphaSheet(int width, int height) {
  static constexpr uint8_t kAlphas[] = {255, 254, 128, 255, 1, 0, 255};
  olc::Sprite sheet = PatternSheet(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet.pColData[y * width + x].a = kAlphas[(3 * x + y) % 7];
  return sheet;
}

// The canvas as clearing it whole and then drawing every copy pixel by pixel leaves it,
// whatever it held before: canvases are handed from sheet to sheet.
TEST(Reorder, ReorderSheetGivesClearingAndDrawingEachCopyOneByOne) {
  struct Case {
    const char* directions;
    int32_t frame_height, width, height;
  };
  const Case cases[] = {
      {"SWNE", 4, 17, 32},  // every row covered once
      {"NNSS", 3, 9, 25},   // two copies on each covered row, none on the others, a tail
      {"NNNN", 2, 5, 19},   // four copies on one row of each block
      {"WSEN", 1, 832, 6},  // a sheet's width, two rows of tail
      {"ESWN", 8, 4, 20},   // no whole block
  };
  for (const Case& c : cases)
    for (olc::Pixel::Mode mode : {olc::Pixel::MASK, olc::Pixel::NORMAL})
      for (bool keep_tail : {false, true}) {
        std::string err;
        ASSERT_TRUE(ReadDirections(c.directions, "NESW", &err)) << err;
        frameHeight = c.frame_height;
        const olc::Sprite sheet = MixedAlphaSheet(c.width, c.height);
        Example app;
        app.SetPixelMode(mode);
        olc::Sprite expected(c.width, c.height);
        app.SetDrawTarget(&expected);
        app.Clear(olc::BLANK);
        for (const LineCopy& copy : PlanCopies({c.width, c.height}, RunGeometry(BlockAxis::kRows), keep_tail))
          for (int32_t y = 0; y < copy.lines; ++y)
            for (int32_t x = 0; x < c.width; ++x) app.Draw(x, copy.to + y, sheet.GetPixel(x, copy.from + y));
        olc::Sprite canvas = MixedAlphaSheet(c.width, c.height);
        for (olc::Pixel& p : canvas.pColData) p.r ^= 0x5A;
        app.ReorderSheet(sheet, &canvas, RunGeometry(BlockAxis::kRows), keep_tail);
        EXPECT_EQ(canvas, expected) << c.directions << " " << c.width << "x" << c.height << ", frame " << c.frame_height
                                    << ", mode " << mode << ", keep tail " << keep_tail;
      }
}

TEST(Reorder, EachSheetUsesItsOwnWidthAndHeight) {
  olc::Sprite wide = PatternSheet(9, 8), narrow = PatternSheet(1, 16);
  std::vector<olc::Sprite> out = Reorder("NESW", 2, {wide, narrow});
  EXPECT_EQ(out[0], wide);
  EXPECT_EQ(out[1], narrow);
}

}  // namespace

namespace {

struct BatchResult {
  std::vector<std::string> files;  // bytes of every file in the folder afterwards, by name
  std::string messages;
};

// Writes a batch with unreadable sheets and repeated output names into a fresh folder, runs
// the pass there with `jobs` workers, and returns what it left and said.
BatchResult RunBatch(unsigned jobs) {
  TempDir dir;
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  std::vector<SheetJob> sheetJobs;
  for (int i = 0; i < 24; ++i) {
    std::string name = "sheet" + std::to_string(i) + ".png";
    if (i % 5 == 2) name = "folder" + std::to_string(i) + "\\same.png";  // all write same.png
    if (i % 7 == 3) name = "missing" + std::to_string(i) + ".png";
    else if (i % 11 == 4) testing_support::WriteBytes(name, "garbage");
    else testing_support::WritePng(name, PatternSheet(5 + 7 * i, 12 * (1 + i % 4) + i % 3));
    sheetJobs.push_back({name, OutputName(name), false});
  }
  RunOptions options = OptionsFor("SWNE", 3, sheetJobs);
  options.jobCount = jobs;
  std::ostringstream captured;
  std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
  Example app(std::move(options));
  app.OnUserCreate();
  std::cerr.rdbuf(saved);

  BatchResult result;
  for (const std::string& name : testing_support::ListFolder(dir.path()))
    result.files.push_back(name + ":" + testing_support::ReadBytes(name));
  result.messages = captured.str();
  EXPECT_TRUE(app.result().anySheetFailed);
  fs::current_path(previous);
  return result;
}

TEST(Reorder, ManyWorkersWriteTheSameFilesAndMessagesAsOne) {
  BatchResult one = RunBatch(1);
  BatchResult many = RunBatch(8);
  EXPECT_EQ(one.files, many.files);
  EXPECT_EQ(one.messages, many.messages);
  EXPECT_NE(one.messages.find("cannot read 'missing3.png'"), std::string::npos) << one.messages;
  // The last sheet writing same.png wins: sheet 22.
  std::string same;
  for (const std::string& f : many.files)
    if (f.rfind("same.png:", 0) == 0) same = f.substr(9);
  TempDir check;
  testing_support::WriteBytes(check / "same.png", same);
  EXPECT_EQ(testing_support::ReadImage(check / "same.png"),
            ReorderOne("SWNE", 3, PatternSheet(5 + 7 * 22, 12 * 3 + 1)));
}

}  // namespace

namespace {

// The window closed while the pass waits for a sheet through a pipe: the pass goes on to
// the end, writes every sheet and finishes as it would have, silent off a terminal.
TEST(WindowLoss, ThePassGoesOnWithoutTheWindowToItsEnd) {
  TempDir dir;
  const olc::Sprite sample = PatternSheet(32, 32);
  const fs::path pipe = dir / "pipe.png", second = dir / "second.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  testing_support::WritePng(second, sample);
  Example app(
      OptionsFor(testing_support::kOrder, 4,
                 {{pipe.string(), (dir / "first.png").string(), false}, {second.string(), second.string(), false}}));
  auto scripted = std::make_unique<testing_support::ScriptedPlatform>();
  testing_support::ScriptedPlatform* platform = scripted.get();
  app.SetPlatform(std::move(scripted));
  ASSERT_TRUE(app.Construct(256, 240, 4, 4));
  const fs::path png = dir / "sample.png";
  testing_support::WritePng(png, sample);
  std::thread user([&] {
    platform->CloseNow();
    testing_support::WriteBytes(pipe, testing_support::ReadBytes(png));
  });
  std::ostringstream out, err;
  std::streambuf* saved_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* saved_err = std::cerr.rdbuf(err.rdbuf());
  const olc::rcode started = app.Start();
  std::cout.rdbuf(saved_out);
  std::cerr.rdbuf(saved_err);
  user.join();
  EXPECT_EQ(started, olc::OK);
  EXPECT_EQ(platform->title(), "Example");  // the window was had, then lost
  EXPECT_TRUE(app.WindowGone());
  EXPECT_FALSE(app.result().anySheetFailed);
  EXPECT_EQ(out.str(), "Done!\n");
  EXPECT_EQ(err.str(), "");
  for (const fs::path& written : {dir / "first.png", second})
    EXPECT_EQ(testing_support::ReadImage(written), testing_support::Reordered(sample)) << written;
}

}  // namespace

namespace {

// Which sheet of `sheets` a picture shows in the preview, its index, or -1 for a picture
// that is not one of the preview's (the pass's own, say).
int PreviewedSheet(const olc::Sprite& picture, const std::vector<std::pair<std::string, olc::Sprite>>& sheets,
                   const RunOptions& options) {
  for (size_t i = 0; i < sheets.size(); ++i) {
    const olc::Sprite& sheet = sheets[i].second;
    const std::array<int64_t, 4> frames = FramesOfBlock(sheet, 0, options.geometry);
    for (int64_t frame = 0; frame < 8; ++frame) {
      testing_support::Screen expected;
      DrawPreview(expected, sheet, sheets[i].first, i, sheets.size(), options.geometry, options.outputOrder, 0, frames,
                  frame);
      expected.SetDrawTarget(nullptr);
      if (expected.GetDrawTarget()->pColData == picture.pColData) return int(i);
    }
  }
  return -1;
}

// After the pass, the preview plays what it wrote, read back, or after a dry run the inputs
// reordered, under their names; Right steps to the next and Escape ends the run.
TEST(Preview, PlaysTheWrittenSheetsOrAfterADryRunTheReorderedInputs) {
  for (bool dry_run : {false, true}) {
    TempDir dir;
    const olc::Sprite inputs[] = {PatternSheet(32, 16), testing_support::Transposed(PatternSheet(32, 32))};
    std::vector<SheetJob> jobs;
    std::vector<std::pair<std::string, olc::Sprite>> shown;
    for (size_t i = 0; i < 2; ++i) {
      const std::string input = (dir / ("in" + std::to_string(i) + ".png")).string();
      const std::string output = (dir / ("out" + std::to_string(i) + ".png")).string();
      testing_support::WritePng(input, inputs[i]);
      jobs.push_back({input, output, false});
      shown.push_back({dry_run ? input : output, testing_support::Reordered(inputs[i])});
    }
    RunOptions options = OptionsFor(testing_support::kOrder, 4, jobs);
    options.preview = true;
    options.dryRun = dry_run;
    const RunOptions used = options;
    Example app(std::move(options));
    auto scripted = std::make_unique<testing_support::ScriptedPlatform>();
    testing_support::ScriptedPlatform* platform = scripted.get();
    app.SetPlatform(std::move(scripted));
    app.RequireWindow();
    ASSERT_TRUE(app.Construct(256, 240, 4, 4));
    platform->PressAfter(3, olc::Key::RIGHT);
    platform->PressAfter(6, olc::Key::ESCAPE);
    std::ostringstream out, err;
    std::streambuf* saved_out = std::cout.rdbuf(out.rdbuf());
    std::streambuf* saved_err = std::cerr.rdbuf(err.rdbuf());
    const olc::rcode started = app.Start();
    std::cout.rdbuf(saved_out);
    std::cerr.rdbuf(saved_err);
    EXPECT_EQ(started, olc::OK);
    EXPECT_FALSE(platform->timed_out());
    EXPECT_EQ(out.str(), "Done!\n");
    EXPECT_EQ(err.str().empty(), !dry_run) << err.str();  // a dry run says what it would write
    std::vector<int> previewed;
    for (const olc::Sprite& picture : platform->screens()) {
      const int sheet = PreviewedSheet(picture, shown, used);
      if (sheet >= 0 && (previewed.empty() || previewed.back() != sheet)) previewed.push_back(sheet);
    }
    EXPECT_EQ(previewed, (std::vector<int>{0, 1})) << (dry_run ? "dry run" : "written");
    EXPECT_EQ(fs::exists(jobs[0].output), !dry_run);
  }
}

}  // namespace
