/*
 * Draws how far the pass has come: a title line, the first block of the latest sheet and a bar.
 * Both forms of Show ask Due first, then draw the whole picture and present it. Due holds back
 * calls that come too soon and reports a lost window, remembering both between calls. It records
 * the time whenever it says yes, so it should be asked once for a sheet and a yes followed by a
 * drawing.
 */
#include "view/pass_view.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <new>
#include <optional>

#include "olc/font.h"
#include "sheet/run_config.h"
#include "view/view_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window is redrawn no more often than this, so drawing more often would be lost work.
constexpr std::chrono::microseconds kViewInterval{33333};

// Room left of the block for the row letters, or above it for the column letters.
constexpr int32_t kLabelColumn = 14;
constexpr int32_t kLabelRow = olc::kGlyphHeight + 4;
constexpr int32_t kBlockTop = 16;
constexpr int32_t kBarHeight = 12;

void DrawProgressBar(olc::PixelGameEngine& engine, size_t done, size_t failed, size_t total) {
  const olc::vi2d screen = engine.GetScreenSize();
  const olc::vi2d pos{kViewMargin, screen.y - kViewMargin - kBarHeight};
  const olc::vi2d size{screen.x - 2 * kViewMargin, kBarHeight};
  engine.DrawRect(pos, size, kViewText);
  // The outline and a gap of one pixel take 2 pixels at each end.
  const int32_t inside = size.x - 4;
  auto width = [&](size_t sheets) {
    // Multiplied in 64 bits before dividing, to keep precision without overflow. No sheets at all
    // give an empty bar instead of a division by zero.
    return total ? int32_t(int64_t(inside) * int64_t(std::min(sheets, total)) / int64_t(total)) : 0;
  };
  // With 200 pixels inside and 5 of 10 sheets done, 1 of them failed, filled is 100 and good is
  // 80, leaving 20 for the failures. Limiting failed to done keeps the unsigned subtraction from
  // wrapping, and taking the failed part as a difference leaves no gap from rounding.
  const int32_t filled = width(done), good = width(done - std::min(failed, done));
  engine.FillRect({pos.x + 2, pos.y + 2}, {good, size.y - 4}, kViewBar);
  engine.FillRect({pos.x + 2 + good, pos.y + 2}, {filled - good, size.y - 4}, kViewFailedBar);
}

// The first block of `canvas` (or what lines it has, when it has less than a block), scaled
// to fit, over a checkerboard, each line labelled with its direction: a row at its left, a
// column above it.
void DrawFirstBlock(olc::PixelGameEngine& engine, const olc::Sprite& canvas, const std::string& output_order,
                    const SheetGeometry& geometry) {
  const BlockAxis axis = geometry.axis;
  const olc::vi2d screen = engine.GetScreenSize();
  const olc::vi2d canvas_size{canvas.width, canvas.height};
  const int64_t block_lines = int64_t(FrameThickness(geometry)) * 4;
  const int32_t lines = int32_t(std::min<int64_t>(block_lines, LinesOf(canvas_size, axis)));
  const bool rows = axis == BlockAxis::kRows;
  const olc::vi2d label{rows ? kLabelColumn : kViewMargin, rows ? kBlockTop : kBlockTop + kLabelRow};
  // Two margins are taken off the height, one on each side of the progress bar.
  const olc::vi2d room{screen.x - label.x - kViewMargin, screen.y - label.y - 2 * kViewMargin - kBarHeight};
  const PixelRect block = LinesRect(canvas_size, axis, 0, lines);
  const olc::vi2d size = FitInside(block.size, room);
  // FitInside gives 0 x 0 for an empty canvas or a screen with no room left.
  if (size.x == 0) return;
  const olc::vi2d pos{label.x + (room.x - size.x) / 2, label.y + (room.y - size.y) / 2};
  DrawCheckerboard(engine, pos, size);
  engine.DrawPartialSpriteScaled(pos, size, &canvas, block.pos, block.size);
  // The letters are placed by quarters of the picture, which match the lines only when the block
  // is whole.
  if (lines < block_lines) return;
  for (int32_t line = 0; line < 4; ++line) {
    const std::string letter(1, output_order[size_t(line)]);
    if (rows) {
      const int32_t middle = int32_t(pos.y + (int64_t(line) * 2 + 1) * size.y / 8);
      engine.DrawString({pos.x - olc::kGlyphAdvance - 2, middle - olc::kGlyphHeight / 2}, letter, kViewText);
    } else {
      const int32_t middle = int32_t(pos.x + (int64_t(line) * 2 + 1) * size.x / 8);
      engine.DrawString({middle - olc::kGlyphWidth / 2, pos.y - olc::kGlyphHeight - 2}, letter, kViewText);
    }
  }
}

}  // namespace

void DrawPassView(olc::PixelGameEngine& engine, const olc::Sprite* canvas, const std::string& output_order,
                  const SheetGeometry& geometry, const std::string& sheet_file, size_t done, size_t failed,
                  size_t total) {
  olc::Sprite* target = engine.GetDrawTarget();
  const olc::Pixel::Mode mode = engine.GetPixelMode();
  engine.SetDrawTarget(nullptr);
  engine.SetPixelMode(olc::Pixel::NORMAL);
  engine.Clear(kViewBackground);

  std::string count = std::to_string(done) + "/" + std::to_string(total);
  if (failed > 0) count += ", " + std::to_string(failed) + " failed";
  DrawTitleLine(engine, sheet_file, count);

  // Transparent parts of the canvas let the checkerboard through; the bar is drawn in NORMAL mode
  // again.
  engine.SetPixelMode(olc::Pixel::ALPHA);
  if (canvas) DrawFirstBlock(engine, *canvas, output_order, geometry);
  engine.SetPixelMode(olc::Pixel::NORMAL);
  DrawProgressBar(engine, done, failed, total);

  engine.SetPixelMode(mode);
  engine.SetDrawTarget(target);
}

bool PassView::Due(olc::PixelGameEngine& engine, size_t done, size_t total) {
  // A window still opening counts as one, so it is neither passed over nor reported as lost.
  if (!engine.HasWindow() && !engine.WindowOpening()) {
    if (engine.WindowGone() && !lossSaid_ && notices_) {
      progress_->Clear();
      std::cerr << "tessarow: the window was closed or lost its display; the run goes on without it" << std::endl;
    }
    // Set even when notices are off, and cleared while the window is merely absent, so that a
    // later loss can be reported.
    lossSaid_ = engine.WindowGone();
    return false;
  }
  const Clock::time_point now = Clock::now();
  // Once done reaches total the interval no longer applies, so the final state is not skipped.
  if (done < total && now - lastDrawn_ < kViewInterval) return false;
  lastDrawn_ = now;
  return true;
}

void PassView::Show(olc::PixelGameEngine& engine, const olc::Sprite* canvas, const std::string& sheet_file, size_t done,
                    size_t failed, size_t total) {
  if (!Due(engine, done, total)) return;
  DrawPassView(engine, canvas, outputOrder_, geometry_, sheet_file, done, failed, total);
  engine.PresentScreen();
}

void PassView::Show(olc::PixelGameEngine& engine, const olc::IndexSprite& canvas, const std::string& sheet_file,
                    size_t done, size_t failed, size_t total) {
  // Asked before widening, so that a sheet passed over costs no second canvas.
  if (!Due(engine, done, total)) return;
  // Widened only for the sheets actually shown, at most 30 a second.
  std::optional<olc::Sprite> widened;
  // Running out of memory here costs only the picture: `widened` stays empty, and the title and
  // bar are still drawn.
  try {
    widened = canvas.Widened();
  } catch (const std::bad_alloc&) {
    // Shown by its name alone.
  }
  DrawPassView(engine, widened ? &*widened : nullptr, outputOrder_, geometry_, sheet_file, done, failed, total);
  engine.PresentScreen();
}
