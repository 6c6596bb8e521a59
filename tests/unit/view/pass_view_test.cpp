#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "olc/font.h"
#include "olc/pixel_game_engine.h"
#include "screen.h"
#include "scripted_platform.h"
#include "sheet/run_config.h"
#include "test_support.h"
#include "view/pass_preview.h"
#include "view/pass_view.h"
#include "view/view_layout.h"

namespace {

using testing_support::Screen;

TEST(FitInside, KeepsProportionsInWholeStepsOrShrinks) {
  struct Case {
    olc::vi2d size, room, fitted;
  };
  const Case cases[] = {
      {{32, 16}, {238, 204}, {224, 112}},                                         // seven times
      {{128, 128}, {238, 204}, {128, 128}}, {{832, 256}, {238, 204}, {238, 73}},  // an LPC block: the width touches
      {{64, 512}, {238, 204}, {25, 204}},                                         // tall: the height touches
      {{5000, 1}, {238, 204}, {238, 1}},                                          // never below one pixel
      {{0, 16}, {238, 204}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitInside(c.size, c.room), c.fitted) << c.size.x << "x" << c.size.y;
}

TEST(NameThatFits, KeepsTheEndOfLongNames) {
  EXPECT_EQ(NameThatFits("hero.png", 8), "hero.png");
  EXPECT_EQ(NameThatFits("art/characters/hero.png", 10), "...ero.png");
  EXPECT_EQ(NameThatFits("hero.png", 2), "..");
}

TEST(PassView, ShowsTheFirstBlockScaledWithLabelsAndTheProgress) {
  frameHeight = 4;
  // Two blocks of four 4-pixel rows; the second must not show.
  olc::Sprite canvas = testing_support::PatternSheet(32, 32);
  canvas.SetPixel(5, 6, olc::BLANK);
  Screen engine;
  olc::Sprite elsewhere(1, 1);
  engine.SetDrawTarget(&elsewhere);
  engine.SetPixelMode(olc::Pixel::MASK);
  DrawPassView(engine, &canvas, "NESW", RunGeometry(BlockAxis::kRows), "hero.png", 1, 0, 4);
  EXPECT_EQ(engine.GetDrawTarget(), &elsewhere);
  EXPECT_EQ(engine.GetPixelMode(), olc::Pixel::MASK);

  // The block, 32 x 16, fits seven times into the 238 x 204 room below the name line,
  // centred: at (21, 62), 224 x 112.
  const olc::vi2d pos{21, 62};
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      if (x == 5 && y == 6) continue;
      for (olc::vi2d corner : {olc::vi2d{0, 0}, olc::vi2d{6, 6}})
        ASSERT_EQ(engine.At(pos.x + x * 7 + corner.x, pos.y + y * 7 + corner.y), canvas.GetPixel(x, y))
            << x << "," << y;
    }
  // A transparent pixel shows the checkerboard under it.
  const olc::Pixel under = engine.At(pos.x + 5 * 7, pos.y + 6 * 7);
  EXPECT_TRUE(under == kCheckLight || under == kCheckDark) << under;
  // Nothing of the block below or beside it.
  EXPECT_EQ(engine.At(pos.x, pos.y + 112), kViewBackground);
  EXPECT_EQ(engine.At(pos.x + 224, pos.y), kViewBackground);

  // A letter left of each row, in the text colour.
  for (int32_t row = 0; row < 4; ++row) {
    int text = 0;
    for (int32_t y = pos.y + row * 28; y < pos.y + (row + 1) * 28; ++y)
      for (int32_t x = 0; x < pos.x; ++x) text += engine.At(x, y) == kViewText;
    EXPECT_GT(text, 5) << "row " << row;
  }
  // The name and the count on the top line.
  int name = 0;
  for (int32_t y = 4; y < 11; ++y)
    for (int32_t x = 0; x < 256; ++x) name += engine.At(x, y) == kViewText;
  EXPECT_GT(name, 40);

  // One sheet of four: a quarter of the bar's 244 inner pixels filled.
  const int32_t bar_y = 240 - 4 - 12 + 4;
  EXPECT_EQ(engine.At(6, bar_y), kViewBar);
  EXPECT_EQ(engine.At(6 + 60, bar_y), kViewBar);
  EXPECT_EQ(engine.At(6 + 61, bar_y), kViewBackground);
  EXPECT_EQ(engine.At(4, bar_y), kViewText);  // its outline
}

// Failed sheets count: named in the count, shown in the bar in a colour of their own after
// the sheets that went well; a sheet that failed has no block to show.
TEST(PassView, CountsTheFailedSheetsInAColourOfTheirOwn) {
  frameHeight = 4;
  Screen engine;
  DrawPassView(engine, nullptr, "NESW", RunGeometry(BlockAxis::kRows), "bad.png", 4, 2, 8);
  // Of the bar's 244 inner pixels: 61 for the two good sheets, 61 more for the two failed.
  const int32_t bar_y = 240 - 4 - 12 + 4;
  EXPECT_EQ(engine.At(6, bar_y), kViewBar);
  EXPECT_EQ(engine.At(6 + 60, bar_y), kViewBar);
  EXPECT_EQ(engine.At(6 + 61, bar_y), kViewFailedBar);
  EXPECT_EQ(engine.At(6 + 121, bar_y), kViewFailedBar);
  EXPECT_EQ(engine.At(6 + 122, bar_y), kViewBackground);
  EXPECT_EQ(engine.At(128, 120), kViewBackground);  // no block
  // ", 2 failed" after "4/8": the count reaches further left than it does without failures.
  auto leftmost_text = [&](size_t failed) {
    Screen screen;
    DrawPassView(screen, nullptr, "NESW", RunGeometry(BlockAxis::kRows), "", 4, failed, 8);
    for (int32_t x = 0; x < 256; ++x)
      for (int32_t y = 4; y < 11; ++y)
        if (screen.At(x, y) == kViewText) return x;
    return 256;
  };
  EXPECT_LT(leftmost_text(2) + 9 * olc::kGlyphAdvance, leftmost_text(0) + 1);
  // Black art stands out on either square of the checkerboard.
  EXPECT_GE(std::min(kCheckLight.r, kCheckDark.r), 128);
}

TEST(PassView, DoesNothingWithoutAWindow) {
  frameHeight = 4;
  olc::Sprite canvas = testing_support::PatternSheet(32, 16);
  Screen engine;
  ProgressLine progress(false, 1);
  PassView("NESW", RunGeometry(BlockAxis::kRows), &progress, false).Show(engine, &canvas, "hero.png", 1, 0, 1);
  for (int32_t y = 0; y < 240; y += 7)
    for (int32_t x = 0; x < 256; x += 7) ASSERT_EQ(engine.At(x, y), olc::BLACK) << x << "," << y;
}

TEST(PassPreview, ShowsOneFrameOfEachDirectionOfTheChosenBlockAndWrapsAround) {
  frameWidth = 4;
  frameHeight = 4;
  // Two blocks, two frames to a row; the second block is shown.
  const olc::Sprite sheet = testing_support::PatternSheet(8, 32);
  Screen engine;
  // Cells of 122 x 97 in two rows and columns; under each letter a 4 x 4 frame fits 21
  // times into the 122 x 87 left, centred.
  const olc::vi2d frame_at[4] = {{23, 27}, {149, 27}, {23, 128}, {149, 128}};
  for (int64_t frame : {0, 1, 2, 3}) {
    DrawPreview(engine, sheet, "hero.png", 0, 2, RunGeometry(BlockAxis::kRows), "NESW", 1, {2, 2, 2, 2}, frame);
    for (int32_t row = 0; row < 4; ++row)
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
          ASSERT_EQ(engine.At(frame_at[row].x + x * 21 + 10, frame_at[row].y + y * 21 + 10),
                    sheet.GetPixel(int32_t(frame % 2) * 4 + x, (4 + row) * 4 + y))
              << "frame " << frame << ", row " << row << ", at " << x << "," << y;
  }
  EXPECT_EQ(engine.At(frame_at[0].x - 1, frame_at[0].y + 40), kViewBackground);
  EXPECT_EQ(engine.At(frame_at[0].x + 84, frame_at[0].y + 40), kViewBackground);
  // A row of one frame stays on it while the others play on.
  DrawPreview(engine, sheet, "hero.png", 0, 2, RunGeometry(BlockAxis::kRows), "NESW", 1, {2, 1, 2, 2}, 1);
  EXPECT_EQ(engine.At(frame_at[1].x + 10, frame_at[1].y + 10), sheet.GetPixel(0, 20));
  EXPECT_EQ(engine.At(frame_at[0].x + 10, frame_at[0].y + 10), sheet.GetPixel(4, 16));
}

// Frames that are wholly transparent at the end of a row are not played; a pixel of any
// alpha above 0 keeps its frame, and a row with nothing in it plays its first frame.
TEST(PassPreview, TrailingBlankFramesAreSkipped) {
  frameWidth = 4;
  frameHeight = 2;
  olc::Sprite sheet = testing_support::Blank(16, 16);  // two blocks of four frames a row
  auto dot = [&](int32_t x, int32_t y, uint8_t alpha) { sheet.SetPixel(x, y, olc::Pixel(9, 9, 9, alpha)); };
  dot(13, 0, 255);  // block 0, row N: all four frames
  dot(5, 3, 255);   // row E: two frames
  dot(1, 6, 1);     // row W: one, however faint
  dot(15, 15, 1);   // block 1, row W: four
  EXPECT_EQ(FramesOfBlock(sheet, 0, RunGeometry(BlockAxis::kRows)), (std::array<int64_t, 4>{4, 2, 1, 1}));
  EXPECT_EQ(FramesOfBlock(sheet, 1, RunGeometry(BlockAxis::kRows)), (std::array<int64_t, 4>{1, 1, 1, 4}));
  // A frame wider than the sheet is the sheet.
  frameWidth = 99;
  EXPECT_EQ(FramesOfBlock(sheet, 0, RunGeometry(BlockAxis::kRows)), (std::array<int64_t, 4>{1, 1, 1, 1}));
}

}  // namespace

// The rows of a reordered block run in the output order, so their labels follow --to: the
// label of row 0 under SWEN is the one of row 2 under NESW.
TEST(PassView, RowLabelsFollowTheOutputOrder) {
  frameHeight = 4;
  const olc::Sprite canvas = testing_support::PatternSheet(32, 16);
  // The block is drawn at (21, 62), 224 x 112, as above; each label sits left of it,
  // centred on its row.
  auto label = [&](const char* order, int32_t row) {
    Screen engine;
    DrawPassView(engine, &canvas, order, RunGeometry(BlockAxis::kRows), "hero.png", 1, 0, 1);
    std::vector<olc::Pixel> pixels;
    const int32_t middle = 62 + (row * 2 + 1) * 112 / 8;
    for (int32_t y = middle - olc::kGlyphHeight / 2; y < middle + olc::kGlyphHeight; ++y)
      for (int32_t x = 21 - olc::kGlyphAdvance - 2; x < 21; ++x) pixels.push_back(engine.At(x, y));
    return pixels;
  };
  EXPECT_EQ(label("SWEN", 0), label("NESW", 2));
  EXPECT_EQ(label("SWEN", 3), label("NESW", 0));
  EXPECT_NE(label("SWEN", 0), label("NESW", 0));
}

namespace {

using testing_support::ScriptedPlatform;

// An engine whose on-create hook is the test's, on a scripted window.
class HookedEngine : public olc::PixelGameEngine {
 public:
  HookedEngine(ScriptedPlatform** platform, std::function<void(HookedEngine&)> hook) : hook_(std::move(hook)) {
    auto scripted = std::make_unique<ScriptedPlatform>();
    *platform = scripted.get();
    SetPlatform(std::move(scripted));
    Construct(256, 240, 4, 4);
  }
  bool OnUserCreate() override {
    hook_(*this);
    return false;
  }

 private:
  std::function<void(HookedEngine&)> hook_;
};

// The sheets reach the window as the pass goes; once it has gone, the next sheet says so,
// once and only where notices are wanted, and nothing more is drawn.
TEST(PassView, ShowsTheSheetsWhileTheWindowLastsAndSaysOnceThatItWent) {
  const SheetGeometry geometry{{}, 4, 4, BlockAxis::kRows};
  const olc::Sprite canvas = testing_support::PatternSheet(32, 16);
  for (bool notices : {true, false}) {
    ScriptedPlatform* platform;
    ProgressLine progress(false, 4);
    PassView view("NESW", geometry, &progress, notices);
    HookedEngine engine(&platform, [&](HookedEngine& app) {
      view.Show(app, &canvas, "a.png", 1, 0, 4);
      platform->WaitForScreens(1);
      // Past the least time between two pictures, so the next is drawn too.
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      view.Show(app, nullptr, "b.png", 2, 1, 4);
      platform->WaitForScreens(2);
      platform->CloseNow();
      view.Show(app, &canvas, "c.png", 3, 1, 4);
      view.Show(app, &canvas, "d.png", 4, 1, 4);
    });
    std::ostringstream said;
    std::streambuf* saved = std::cerr.rdbuf(said.rdbuf());
    const olc::rcode started = engine.Start();
    std::cerr.rdbuf(saved);
    ASSERT_EQ(started, olc::OK);
    EXPECT_EQ(said.str(),
              notices ? "tessarow: the window was closed or lost its display; the run goes on without it\n" : "");
    Screen first, second;
    DrawPassView(first, &canvas, "NESW", geometry, "a.png", 1, 0, 4);
    DrawPassView(second, nullptr, "NESW", geometry, "b.png", 2, 1, 4);
    first.SetDrawTarget(nullptr);
    second.SetDrawTarget(nullptr);
    ASSERT_EQ(platform->screens().size(), 2u);
    EXPECT_TRUE(platform->screens()[0].pColData == first.GetDrawTarget()->pColData);
    EXPECT_TRUE(platform->screens()[1].pColData == second.GetDrawTarget()->pColData);
  }
}

}  // namespace
