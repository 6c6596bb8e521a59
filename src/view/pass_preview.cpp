/*
 * Plays one block of one sheet at a time in a loop, each of its four lines in a cell of its own.
 * Starting takes over the list of sheets and loads the first; after that each call of Play turns
 * key presses into another sheet or block, or else moves the clock on, and then draws. A change of
 * sheet also passes through ShowBlock, so the frame counts and the clock belong to the sheet and
 * block being drawn. Play may only follow a Start that returned true, since it indexes the list
 * and takes remainders by its size.
 */
#include "view/pass_preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <utility>

#include "codec/sheet_decode.h"
#include "codec/sheet_read.h"
#include "olc/font.h"
#include "sheet/block_plan.h"
#include "sheet/run_config.h"
#include "view/view_layout.h"

namespace {

constexpr double kFramesPerSecond = 8;
constexpr int32_t kGridTop = 16;
constexpr int32_t kLabelHeight = 10;
// From one line of text to the next.
constexpr int32_t kLineHeight = 10;

// The length of a frame along a line of `sheet`: the frame width for rows (the height for
// columns), or the whole line when that does not fit.
int32_t FrameLengthIn(const olc::Sprite& sheet, const SheetGeometry& geometry) {
  const int32_t length = FrameLength(geometry), line = LineLengthOf({sheet.width, sheet.height}, geometry.axis);
  // A sheet 20 pixels wide with frames of 32 gives one frame of 20. With pixels in the sheet the
  // result is at least 1, which the division in FramesOfBlock needs.
  return length >= 1 && length <= line ? length : line;
}

// The rectangle of frame `frame` of the frame line from pixel line `start`.
PixelRect FrameRect(const olc::Sprite& sheet, const SheetGeometry& geometry, int32_t start, int64_t frame) {
  const int32_t length = FrameLengthIn(sheet, geometry);
  return {PixelOnLine(geometry.axis, start, int32_t(frame * length)),
          PixelOnLine(geometry.axis, FrameThickness(geometry), length)};
}

// Blank means alpha 0 throughout, whatever the colours; the first visible pixel ends the search.
// The rectangle must lie inside the sheet, as the indices are not checked here.
bool FrameIsBlank(const olc::Sprite& sheet, const PixelRect& frame) {
  for (int32_t y = frame.pos.y; y < frame.pos.y + frame.size.y; ++y)
    for (int32_t x = frame.pos.x; x < frame.pos.x + frame.size.x; ++x)
      if (sheet.pColData[size_t(y) * size_t(sheet.width) + size_t(x)].a != 0) return false;
  return true;
}

// The sheet as the pass left it; an empty one when the file there now is another, or no
// regular file at all. Only the file the pass wrote is read, so a pipe or a huge image put
// in its place costs nothing and cannot hold up the window.
olc::Sprite ReadWritten(const WrittenSheet& written) {
  struct stat info;
  // Looked at by path before anything is opened, because merely opening a pipe can block.
  if (stat(written.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(IdentityOf(info) == written.identity))
    return {};
  SheetRead read;
  // The identity is compared again on the opened file, since the path may have come to name
  // another one after stat. The conditions run left to right and stop at the first that holds, so
  // a sheet of the wrong size never gets as far as Finish.
  if (read.Open(written.path) || !(read.identity() == written.identity) || read.ReadHeader() ||
      read.width() != written.width || read.height() != written.height || read.Finish())
    return {};
  olc::Sprite sheet;
  if (DecodeSheet(read.bytes().data(), read.bytes().size(), &sheet)) return {};
  return sheet;
}

// One direction's cell: its letter, and the frame fitted into the room below it.
void DrawCell(olc::PixelGameEngine& engine, const olc::Sprite& sheet, const SheetGeometry& geometry, int32_t start,
              char letter, int64_t frame, olc::vi2d pos, olc::vi2d size) {
  engine.DrawString({pos.x + 2, pos.y + 1}, std::string(1, letter), kViewText);
  // Lines that reach past the end of the sheet leave the cell with its letter alone. The sum is
  // taken in 64 bits so that a large start cannot overflow.
  if (int64_t(start) + FrameThickness(geometry) > LinesOf({sheet.width, sheet.height}, geometry.axis)) return;
  const PixelRect source = FrameRect(sheet, geometry, start, frame);
  const olc::vi2d room{size.x, size.y - kLabelHeight};
  const olc::vi2d fitted = FitInside(source.size, room);
  const olc::vi2d at{pos.x + (room.x - fitted.x) / 2, pos.y + kLabelHeight + (room.y - fitted.y) / 2};
  DrawCheckerboard(engine, at, fitted);
  // Blending lets the checkerboard show through transparent pixels; the mode goes back to NORMAL
  // afterwards for the text of the next cell.
  engine.SetPixelMode(olc::Pixel::ALPHA);
  engine.DrawPartialSpriteScaled(at, fitted, &sheet, source.pos, source.size);
  engine.SetPixelMode(olc::Pixel::NORMAL);
}

}  // namespace

PreviewSheet WrittenPreview(const WrittenSheet& written) {
  // The lambda holds its own copy of `written`, so it may outlive the argument. The file is read
  // at each load, not here.
  return {written.path, [written] { return ReadWritten(written); }};
}

std::array<int64_t, 4> FramesOfBlock(const olc::Sprite& sheet, int32_t block, const SheetGeometry& geometry) {
  // Starts at 1 for each line because DrawPreview takes remainders by these counts, also for a
  // block that does not exist.
  std::array<int64_t, 4> frames{1, 1, 1, 1};
  const olc::vi2d size{sheet.width, sheet.height};
  if (sheet.width <= 0 || block >= WholeBlocks(size, geometry)) return frames;
  for (int32_t line = 0; line < 4; ++line) {
    const int32_t start = (block * 4 + line) * FrameThickness(geometry);
    // A remainder shorter than a frame is dropped: a line of 70 pixels with frames of 32 has 2.
    // Blank frames are then taken off the end only, so drawn, blank, drawn, blank plays 3 frames,
    // the gap included.
    int64_t count = LineLengthOf(size, geometry.axis) / FrameLengthIn(sheet, geometry);
    while (count > 1 && FrameIsBlank(sheet, FrameRect(sheet, geometry, start, count - 1))) --count;
    frames[size_t(line)] = count;
  }
  return frames;
}

void DrawPreview(olc::PixelGameEngine& engine, const olc::Sprite& sheet, const std::string& name, size_t index,
                 size_t count, const SheetGeometry& geometry, const std::string& output_order, int32_t block,
                 const std::array<int64_t, 4>& frames, int64_t frame) {
  olc::Sprite* target = engine.GetDrawTarget();
  const olc::Pixel::Mode mode = engine.GetPixelMode();
  engine.SetDrawTarget(nullptr);
  engine.SetPixelMode(olc::Pixel::NORMAL);
  engine.Clear(kViewBackground);

  const olc::vi2d screen = engine.GetScreenSize();
  const std::string position = std::to_string(index + 1) + "/" + std::to_string(count);
  DrawTitleLine(engine, name, position);
  const int32_t hint_y = screen.y - kViewMargin - olc::kGlyphHeight;
  engine.DrawString({kViewMargin, hint_y}, "Left/Right sheet  Up/Down block  Esc end", kViewText);
  // The layout is worked out upwards from the bottom edge, and the cells share what is left under
  // the title. Across, three margins are taken off (left, middle, right): a screen 256 wide gives
  // cells of (256 - 12) / 2 = 122.
  const int32_t block_y = hint_y - kLineHeight;

  // Two by two in the order of the rows: the first two above, the last two below.
  const olc::vi2d cell{(screen.x - 3 * kViewMargin) / 2, (block_y - kGridTop - 2 * kViewMargin) / 2};
  const int32_t blocks = WholeBlocks({sheet.width, sheet.height}, geometry);
  if (sheet.width <= 0 || sheet.height <= 0 || block >= blocks) {
    engine.DrawString({kViewMargin, kGridTop + kViewMargin}, "cannot read this sheet", kViewText);
  } else {
    // The text gives the longest of the four lines; shorter ones wrap around sooner.
    const int64_t most = *std::max_element(frames.begin(), frames.end());
    engine.DrawString({kViewMargin, block_y},
                      "block " + std::to_string(block + 1) + "/" + std::to_string(blocks) + ", " +
                          std::to_string(most) + (most == 1 ? " frame" : " frames"),
                      kViewText);
    // The running frame number is reduced for each line separately: frame 7 shows frame 1 in a
    // line of 3 frames and frame 3 in a line of 4. A negative number counts as 0.
    for (int32_t row = 0; row < 4; ++row)
      DrawCell(engine, sheet, geometry, (block * 4 + row) * FrameThickness(geometry), output_order[size_t(row)],
               std::max<int64_t>(frame, 0) % frames[size_t(row)],
               {kViewMargin + (row % 2) * (cell.x + kViewMargin), kGridTop + (row / 2) * (cell.y + kViewMargin)}, cell);
  }
  engine.SetPixelMode(mode);
  engine.SetDrawTarget(target);
}

bool PassPreview::Start(olc::PixelGameEngine& engine, std::vector<PreviewSheet> sheets, bool dry_run,
                        const SheetGeometry& geometry, std::string output_order) {
  sheets_ = std::move(sheets);
  geometry_ = geometry;
  outputOrder_ = std::move(output_order);
  // Tested before the window, so that the message appears even when there is no window.
  if (sheets_.empty()) {
    std::cerr << "tessarow: nothing to preview: no sheet was " << (dry_run ? "read" : "written") << std::endl;
    return false;
  }
  // Without a window nothing is loaded and nothing is said.
  if (!engine.HasWindow()) return false;
  LoadCurrent();
  return true;
}

// The counts depend on both the sheet and the block, so this must run after either changes. The
// clock restarts, and the new block plays from its first frame.
void PassPreview::ShowBlock(int32_t block) {
  block_ = block;
  frames_ = FramesOfBlock(sheet_, block, geometry_);
  seconds_ = 0;
}

void PassPreview::LoadCurrent() {
  sheet_ = olc::Sprite();  // freed first: one sheet at a time
  sheet_ = sheets_[index_].load();
  // The block number is checked against the new sheet, which may have fewer blocks than the last;
  // then the first is shown.
  ShowBlock(block_ < WholeBlocks({sheet_.width, sheet_.height}, geometry_) ? block_ : 0);
}

bool PassPreview::Play(olc::PixelGameEngine& engine, float elapsed) {
  if (engine.GetKey(olc::Key::ESCAPE).bPressed) return false;
  const size_t count = sheets_.size();
  const bool next = engine.GetKey(olc::Key::RIGHT).bPressed;
  const bool previous = engine.GetKey(olc::Key::LEFT).bPressed;
  const bool down = engine.GetKey(olc::Key::DOWN).bPressed;
  const bool up = engine.GetKey(olc::Key::UP).bPressed;
  // At least 1, so that the remainder below is defined for a sheet without a whole block.
  const int32_t blocks = std::max(WholeBlocks({sheet_.width, sheet_.height}, geometry_), 1);
  // Opposite keys pressed together cancel out, and a change of sheet takes precedence over a
  // change of block.
  if (next != previous) {
    // Stepping back adds count - 1, because the index is unsigned and 0 - 1 would wrap: from 0 of
    // 3 sheets, (0 + 2) % 3 = 2, the last.
    index_ = (index_ + (next ? 1 : count - 1)) % count;
    LoadCurrent();
  } else if (down != up) {
    ShowBlock((block_ + (down ? 1 : blocks - 1)) % blocks);
  } else {
    seconds_ += elapsed;
  }
  // The fraction is cut off: after 0.3 seconds, 0.3 * 8 = 2.4 gives frame 2.
  DrawPreview(engine, sheet_, sheets_[index_].name, index_, count, geometry_, outputOrder_, block_, frames_,
              int64_t(seconds_ * kFramesPerSecond));
  return true;
}
