// --columns: blocks of four frame columns. Each result is held against the same sheet
// turned on its side and reordered by rows: transposed in, reordered, transposed back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/option_values.h"
#include "olc/font.h"
#include "pass/example.h"
#include "screen.h"
#include "sheet/compact_preview.h"
#include "sheet/frame_data.h"
#include "sheet/run_config.h"
#include "sheet/sheet_loss.h"
#include "test_support.h"
#include "view/pass_preview.h"
#include "view/pass_view.h"
#include "view/view_layout.h"

namespace {

using testing_support::Blank;
using testing_support::PatternSheet;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::Transposed;
using testing_support::WritePng;

// The reorder by rows, written from what it must do rather than how the tool does it: each
// frame row of every whole block to the slot of its letter in `to`, in slot order, a later
// row's stored pixels over an earlier one's; under the mask rule only fully opaque pixels
// are stored. The tail is blank unless kept.
olc::Sprite RowOracle(const olc::Sprite& in, const std::string& directions, const std::string& to, int frame_height,
                      bool copy_alpha, bool keep_tail) {
  olc::Sprite out = Blank(in.width, in.height);
  auto copy = [&](int from_row, int to_row) {
    for (int x = 0; x < in.width; ++x) {
      const olc::Pixel p = in.GetPixel(x, from_row);
      if (copy_alpha || p.a == 255) out.SetPixel(x, to_row, p);
    }
  };
  const int blocks = in.height / frame_height / 4;
  for (int b = 0; b < blocks; ++b)
    for (int c = 0; c < 4; ++c) {
      const int slot = int(to.find(directions[size_t(c)]));
      for (int y = 0; y < frame_height; ++y) copy((4 * b + c) * frame_height + y, (4 * b + slot) * frame_height + y);
    }
  if (keep_tail)
    for (int y = blocks * 4 * frame_height; y < in.height; ++y) copy(y, y);
  return out;
}

olc::Sprite ColumnOracle(const olc::Sprite& in, const std::string& directions, const std::string& to, int frame_width,
                         bool copy_alpha, bool keep_tail) {
  return Transposed(RowOracle(Transposed(in), directions, to, frame_width, copy_alpha, keep_tail));
}

// Every channel distinct, and alphas of 255, 254, 128, 1 and 0 spread over every column.
olc::Sprite MixedAlphaSheet(int width, int height) {
  static constexpr uint8_t kAlphas[] = {255, 254, 128, 255, 1, 0, 255};
  olc::Sprite sheet = PatternSheet(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet.pColData[size_t(y * width + x)].a = kAlphas[(x + 3 * y) % 7];
  return sheet;
}

void SetUpRun(const std::string& directions, const std::string& to, int32_t width, int32_t height) {
  std::string err;
  ASSERT_TRUE(ReadDirections(directions, to, &err)) << err;
  frameWidth = width;
  frameHeight = height;
}

TEST(Columns, OutputIsTheRowReorderTransposed) {
  struct Case {
    std::vector<std::string> options;
    std::string directions, size;
    int width, height;
  };
  const Case cases[] = {
      {{}, "SWNE", "4x3", 32, 5},                             // two blocks of 4-pixel columns
      {{}, "WNES", "3x7", 29, 7},                             // two columns of tail, left blank
      {{"--keep-tail"}, "ESWN", "3x2", 29, 4},                // ... and kept
      {{"--copy-alpha"}, "NNSS", "2x2", 19, 3},               // repeated letters, every pixel stored
      {{}, "NNSS", "2x2", 19, 3},                             // ... and only the opaque ones
      {{"--to", "SWEN", "--lossless"}, "NWSE", "1x9", 6, 4},  // another order, and the tail kept
  };
  for (const Case& c : cases) {
    TempDir dir;
    const olc::Sprite in = MixedAlphaSheet(c.width, c.height);
    WritePng(dir / "s.png", in);
    std::vector<std::string> args = c.options;
    args.insert(args.begin(), "--columns");
    args.insert(args.end(), {"-q", c.directions, c.size, "s.png"});
    const RunResult run = RunTool(dir.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    const bool lossless = c.options.size() > 2;
    const bool copy_alpha = lossless || c.options == std::vector<std::string>{"--copy-alpha"};
    const bool keep_tail = lossless || c.options == std::vector<std::string>{"--keep-tail"};
    const std::string to = lossless ? "SWEN" : "NESW";
    EXPECT_EQ(ReadImage(dir / "s.png"), ColumnOracle(in, c.directions, to, std::stoi(c.size), copy_alpha, keep_tail))
        << c.directions << " " << c.size << " " << c.width << "x" << c.height << " " << c.options.size();
  }
}

// ReorderSheet on a canvas that held another sheet, under either pixel mode.
TEST(Columns, ReorderSheetOnAUsedCanvasIsTheOracle) {
  for (bool copy_alpha : {false, true})
    for (bool keep_tail : {false, true}) {
      SetUpRun("NNWE", "NESW", 3, 1);
      const olc::Sprite sheet = MixedAlphaSheet(27, 5);
      olc::Sprite canvas = PatternSheet(27, 5);
      Example app;
      app.SetPixelMode(copy_alpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
      app.ReorderSheet(sheet, &canvas, RunGeometry(BlockAxis::kColumns), keep_tail);
      EXPECT_EQ(canvas, ColumnOracle(sheet, "NNWE", "NESW", 3, copy_alpha, keep_tail)) << copy_alpha << keep_tail;
    }
}

// What a narrow sheet, the tail columns and the grid check are called.
TEST(Columns, MessagesSpeakOfColumns) {
  TempDir dir;
  WritePng(dir / "narrow.png", PatternSheet(15, 8));
  WritePng(dir / "tail.png", PatternSheet(18, 8));
  RunResult run = RunTool(dir.path(), {"--columns", "-o", "out", "SWNE", "4x8", "narrow.png", "tail.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarow: 'narrow.png' is 15 pixels wide, less than one block of four 4-pixel columns; not written\n"
            "tessarow: 1 of 1 sheet lost 2 non-blank pixel columns right of their blocks "
            "(--keep-tail or --lossless keeps them)\n"
            "tessarow: note: 1 sheet is not a whole number of 4 x 8 frames wide or high; -n "
            "shows which\n");
  run = RunTool(dir.path(), {"--columns", "-n", "--memory=1G", "SWNE", "4x8", "tail.png"});
  EXPECT_EQ(run.err,
            "tessarow: dry run: 'tail.png' -> 'tail.png': 18 x 8, 1 block; not a whole number "
            "of 4 x 8 frames wide; columns 16-17 are not in a whole block and left blank "
            "(--keep-tail copies them)\n"
            "tessarow: dry run: the largest sheet, 'tail.png', needs 1 MiB (budget 1024 MiB)\n")
      << run.err;
  run = RunTool(dir.path(), {"--columns", "--check", "SWNE", "4x8", "narrow.png", "tail.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessarow: check: 'narrow.png' (15 x 8) does not fit 4x8 frames: 15 pixels wide, "
            "less than one block of four 4-pixel columns; 15 pixels wide, not a whole "
            "number of 4-pixel frames\n"
            "tessarow: check: 'tail.png' (18 x 8) does not fit 4x8 frames: 18 pixels wide, "
            "not a whole number of 4-pixel frames\n"
            "tessarow: check: 0 of 2 sheets fit 4x8 frames; 2 do not\n");
}

// A sheet whose rows are animations, turned on its side: the animations are its columns, of
// the same names, with every frame's place transposed.
TEST(Columns, FrameDataIsTheRowsDataTransposed) {
  RunOptions options;
  // Frame rows of 1 to 5 frames in two blocks and a tail, a partial frame at the end of each.
  const int rows_frames[] = {3, 1, 0, 5, 2, 4, 1, 3, 2};
  olc::Sprite rows = Blank(22, 38);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < rows_frames[r]; ++c)
      rows.SetPixel(c * 4 + (r + c) % 4, r * 4 + c % 4, olc::Pixel(1, 2, 3, c % 2 ? 255 : 128));
  const olc::Sprite columns = Transposed(rows);
  for (bool copy_alpha : {false, true})
    for (bool keep_tail : {false, true}) {
      SetUpRun("SWNE", "ESWN", 4, 4);
      options.outputOrder = "ESWN";
      options.copyAlpha = copy_alpha;
      options.keepTail = keep_tail;
      options.blockNames = {"walk", "slash", "extra"};
      options.geometry = RunGeometry(BlockAxis::kRows);
      const std::vector<Animation> by_rows =
          AnimationsOf({rows.width, rows.height}, FramesOfSheet(rows, options), options);
      options.geometry = RunGeometry(BlockAxis::kColumns);
      const SheetFrames column_frames = FramesOfSheet(columns, options);
      const std::vector<Animation> by_columns = AnimationsOf({columns.width, columns.height}, column_frames, options);
      // The dry run's reckoning is what the written output holds.
      Example app;
      app.SetPixelMode(copy_alpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
      olc::Sprite output(columns.width, columns.height);
      app.ReorderSheet(columns, &output, RunGeometry(BlockAxis::kColumns), keep_tail);
      const std::vector<Animation> written =
          AnimationsOf({output.width, output.height}, FramesOfOutput(output, options), options);
      options = RunOptions();

      EXPECT_TRUE(column_frames.partialCell);
      ASSERT_EQ(by_columns.size(), by_rows.size());
      ASSERT_EQ(written.size(), by_rows.size());
      EXPECT_GT(by_rows.size(), 4u);
      for (size_t a = 0; a < by_rows.size(); ++a) {
        const Animation& row = by_rows[a];
        const Animation& column = by_columns[a];
        EXPECT_EQ(column.name, row.name);
        EXPECT_EQ(written[a].name, row.name);
        ASSERT_EQ(column.frames.size(), row.frames.size()) << row.name;
        ASSERT_EQ(written[a].frames.size(), row.frames.size()) << row.name;
        for (size_t f = 0; f < row.frames.size(); ++f) {
          const FrameRect& r = row.frames[f];
          const FrameRect& c = column.frames[f];
          EXPECT_TRUE(c.x == r.y && c.y == r.x && c.w == 4 && c.h == 4) << row.name << " " << f;
          EXPECT_EQ(written[a].frames[f].x, c.x);
          EXPECT_EQ(written[a].frames[f].y, c.y);
        }
      }
    }
}

// The loss count and the compact writer's choice come to the same on a sheet turned on its
// side.
TEST(Columns, LossAndCompactPreviewAreTheRowsTransposed) {
  SetUpRun("NNSW", "NESW", 2, 2);
  olc::Sprite rows = MixedAlphaSheet(5, 19);                              // two blocks, three rows of tail
  for (olc::Pixel& p : rows.pColData) p = {uint8_t(p.r % 3), 0, 0, p.a};  // few colours: a palette
  const olc::Sprite columns = Transposed(rows);
  for (bool copy_alpha : {false, true})
    for (bool keep_tail : {false, true}) {
      const SheetLoss r = CountLoss(rows, RunGeometry(BlockAxis::kRows), copy_alpha, keep_tail);
      const SheetLoss c = CountLoss(columns, RunGeometry(BlockAxis::kColumns), copy_alpha, keep_tail);
      EXPECT_EQ(c.pixels, r.pixels);
      EXPECT_EQ(c.tailStart, r.tailStart);
      EXPECT_EQ(c.tailLines, r.tailLines);
      EXPECT_EQ(
          CompactFormatPreview(columns, ProfileSpace::kNone, RunGeometry(BlockAxis::kColumns), copy_alpha, keep_tail),
          CompactFormatPreview(rows, ProfileSpace::kNone, RunGeometry(BlockAxis::kRows), copy_alpha, keep_tail));
    }
  EXPECT_EQ(CountLoss(columns, RunGeometry(BlockAxis::kColumns), true, false).tailLines, 3);
}

using testing_support::Screen;

TEST(Columns, WindowShowsTheFirstBlockOfColumnsLabelledAbove) {
  frameWidth = 4;
  // Two blocks of four 4-pixel columns; the second must not show.
  const olc::Sprite canvas = PatternSheet(32, 32);
  auto draw = [&](const char* order, Screen& engine) {
    DrawPassView(engine, &canvas, order, RunGeometry(BlockAxis::kColumns), "hero.png", 1, 0, 1);
  };
  Screen engine;
  draw("NESW", engine);
  // The block, 16 x 32, fits six times into the 248 x 193 room below the labels: at
  // (80, 27), 96 x 192.
  const olc::vi2d pos{80, 27};
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 16; ++x)
      ASSERT_EQ(engine.At(pos.x + x * 6 + 5, pos.y + y * 6 + 5), canvas.GetPixel(x, y)) << x << "," << y;
  EXPECT_EQ(engine.At(pos.x + 96, pos.y), kViewBackground);
  // A letter above each column, following the output order.
  auto label = [&](const char* order, int32_t column) {
    Screen screen;
    draw(order, screen);
    std::vector<olc::Pixel> pixels;
    for (int32_t y = pos.y - olc::kGlyphHeight - 2; y < pos.y; ++y)
      for (int32_t x = pos.x + column * 24; x < pos.x + (column + 1) * 24; ++x) pixels.push_back(screen.At(x, y));
    return pixels;
  };
  for (int32_t column = 0; column < 4; ++column) {
    const std::vector<olc::Pixel> pixels = label("NESW", column);
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), kViewText), 5) << column;
  }
  EXPECT_EQ(label("SWEN", 0), label("NESW", 2));
  EXPECT_NE(label("SWEN", 0), label("NESW", 0));
}

TEST(Columns, PreviewPlaysEachColumnsFramesDownIt) {
  frameWidth = 4;
  frameHeight = 4;
  const olc::Sprite rows = PatternSheet(8, 32);  // two blocks, two frames to a row
  const olc::Sprite columns = Transposed(rows);
  for (int32_t block : {0, 1})
    EXPECT_EQ(FramesOfBlock(columns, block, RunGeometry(BlockAxis::kColumns)),
              FramesOfBlock(rows, block, RunGeometry(BlockAxis::kRows)));
  olc::Sprite sparse = Blank(16, 8);
  sparse.SetPixel(1, 5, olc::Pixel(1, 1, 1, 1));  // column N: both frames
  EXPECT_EQ(FramesOfBlock(sparse, 0, RunGeometry(BlockAxis::kColumns)), (std::array<int64_t, 4>{2, 1, 1, 1}));

  // As the rows' preview: cells of 122 x 97, each frame 21 times its size.
  const olc::vi2d frame_at[4] = {{23, 27}, {149, 27}, {23, 128}, {149, 128}};
  Screen engine;
  for (int64_t frame : {0, 1, 2}) {
    DrawPreview(engine, columns, "hero.png", 0, 1, RunGeometry(BlockAxis::kColumns), "NESW", 1, {2, 2, 2, 2}, frame);
    for (int32_t column = 0; column < 4; ++column)
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
          ASSERT_EQ(engine.At(frame_at[column].x + x * 21 + 10, frame_at[column].y + y * 21 + 10),
                    columns.GetPixel((4 + column) * 4 + x, int32_t(frame % 2) * 4 + y))
              << "frame " << frame << ", column " << column << ", at " << x << "," << y;
  }
}

}  // namespace
