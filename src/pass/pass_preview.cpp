#include "pass/pass_preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <utility>

#include "codec/sheet_decode.h"
#include "codec/sheet_read.h"
#include "pass/run_config.h"
#include "olc/font.h"
#include "pass/view_layout.h"

namespace {

constexpr double kFramesPerSecond = 8;
constexpr int32_t kGridTop = 16;
constexpr int32_t kLabelHeight = 10;

// Touched on the engine's thread alone.
struct Preview {
  std::vector<WrittenSheet> outputs;
  size_t index = 0;
  olc::Sprite sheet;
  double seconds = 0;
};
Preview shown;

// The sheet as the pass left it; an empty one when the file there now is another, or no
// regular file at all. Only the file the pass wrote is read, so a pipe or a huge image put
// in its place costs nothing and cannot hold up the window.
olc::Sprite ReadWritten(const WrittenSheet& written) {
  struct stat info;
  if (stat(written.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(IdentityOf(info) == written.identity))
    return {};
  SheetRead read;
  if (read.Open(written.path) || !(read.identity() == written.identity) || read.ReadHeader() ||
      read.width() != written.width || read.height() != written.height || read.Finish())
    return {};
  olc::Sprite sheet;
  if (DecodeSheet(read.bytes().data(), read.bytes().size(), &sheet)) return {};
  return sheet;
}

void LoadCurrent() {
  shown.sheet = ReadWritten(shown.outputs[shown.index]);
  shown.seconds = 0;
}

// One direction's cell: its letter, and the frame fitted into the room below it.
void DrawCell(olc::PixelGameEngine& engine, const olc::Sprite& sheet, int32_t row, int64_t frame,
              olc::vi2d pos, olc::vi2d size) {
  engine.DrawString({pos.x + 2, pos.y + 1}, std::string(1, runOptions.outputOrder[size_t(row)]), kViewText);
  const int32_t top = row * frameHeight;
  if (int64_t(top) + frameHeight > sheet.height) return;
  const int32_t width = frameWidth >= 1 && frameWidth <= sheet.width ? frameWidth : sheet.width;
  const int64_t frames = sheet.width / width;
  const int32_t left = int32_t((frame % frames) * width);
  const olc::vi2d room{size.x, size.y - kLabelHeight};
  const olc::vi2d fitted = FitInside({width, frameHeight}, room);
  const olc::vi2d at{pos.x + (room.x - fitted.x) / 2, pos.y + kLabelHeight + (room.y - fitted.y) / 2};
  DrawCheckerboard(engine, at, fitted);
  engine.SetPixelMode(olc::Pixel::ALPHA);
  engine.DrawPartialSpriteScaled(at, fitted, &sheet, {left, top}, {width, frameHeight});
  engine.SetPixelMode(olc::Pixel::NORMAL);
}

}  // namespace

void DrawPreview(olc::PixelGameEngine& engine, const olc::Sprite& sheet, const std::string& name,
                 size_t index, size_t count, int64_t frame) {
  olc::Sprite* target = engine.GetDrawTarget();
  const olc::Pixel::Mode mode = engine.GetPixelMode();
  engine.SetDrawTarget(nullptr);
  engine.SetPixelMode(olc::Pixel::NORMAL);
  engine.Clear(kViewBackground);

  const olc::vi2d screen = engine.GetScreenSize();
  const std::string position = std::to_string(index + 1) + "/" + std::to_string(count);
  DrawTitleLine(engine, name, position);
  const int32_t hint_y = screen.y - kViewMargin - olc::kGlyphHeight;
  engine.DrawString({kViewMargin, hint_y}, "Left/Right: sheets   Esc: end", kViewText);

  // Two by two in the order of the rows: the first two above, the last two below.
  const olc::vi2d cell{(screen.x - 3 * kViewMargin) / 2, (hint_y - kGridTop - 2 * kViewMargin) / 2};
  if (sheet.width <= 0 || sheet.height <= 0) {
    engine.DrawString({kViewMargin, kGridTop + kViewMargin}, "cannot read this sheet", kViewText);
  } else {
    for (int32_t row = 0; row < 4; ++row)
      DrawCell(engine, sheet, row, std::max<int64_t>(frame, 0),
               {kViewMargin + (row % 2) * (cell.x + kViewMargin), kGridTop + (row / 2) * (cell.y + kViewMargin)}, cell);
  }
  engine.SetPixelMode(mode);
  engine.SetDrawTarget(target);
}

bool StartPreview(olc::PixelGameEngine& engine, std::vector<WrittenSheet> written) {
  shown.outputs = std::move(written);
  if (shown.outputs.empty()) {
    std::cerr << "tessarow: nothing to preview: no sheet was written" << std::endl;
    return false;
  }
  if (!engine.HasWindow()) return false;
  LoadCurrent();
  return true;
}

bool PlayPreview(olc::PixelGameEngine& engine, float elapsed) {
  if (engine.GetKey(olc::Key::ESCAPE).bPressed) return false;
  const size_t count = shown.outputs.size();
  const bool next = engine.GetKey(olc::Key::RIGHT).bPressed;
  const bool previous = engine.GetKey(olc::Key::LEFT).bPressed;
  if (next != previous) {
    shown.index = (shown.index + (next ? 1 : count - 1)) % count;
    LoadCurrent();
  } else {
    shown.seconds += elapsed;
  }
  DrawPreview(engine, shown.sheet, shown.outputs[shown.index].path, shown.index, count,
              int64_t(shown.seconds * kFramesPerSecond));
  return true;
}
