#include "pass/example.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "codec/sheet_decode.h"
#include "codec/sheet_read.h"
#include "pass/memory_limits.h"
#include "pass/pass_preview.h"
#include "pass/block_plan.h"
#include "pass/run_config.h"
#include "pass/streamed_pass.h"

Example::Example() { sAppName = "Example"; }

bool Example::OnUserCreate() {
  const RunOptions& options = runOptions;
  SetPixelMode(options.copyAlpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
  passResult = StreamedPass(*this, options, JobsForAddressSpace(options.jobCount)).Run();
  SetDrawTarget(nullptr);
  if (passResult.stopSignal) return false;
  std::cout << "Done!" << std::endl;
  if (!options.preview) return false;
  std::vector<PreviewSheet> shown;
  if (options.dryRun) {
    for (size_t i : passResult.checked) shown.push_back({sheetFiles[i], [this, i] { return ReorderedInput(i); }});
  } else {
    for (const WrittenSheet& written : passResult.written) shown.push_back(WrittenPreview(written));
  }
  return StartPreview(*this, std::move(shown), options.dryRun, options.blockAxis);
}

olc::Sprite Example::ReorderedInput(size_t i) {
  // Only a regular file is read again: a pipe was emptied by the pass and would never end.
  SheetRead read;
  olc::Sprite sheet;
  if (read.Start(sheetFiles[i], true) || read.Finish() || DecodeSheet(read.bytes().data(), read.bytes().size(), &sheet))
    return {};
  read.Release();
  olc::Sprite canvas(sheet.width, sheet.height);
  ReorderSheet(sheet, &canvas, runOptions.blockAxis, runOptions.keepTail);
  return canvas;
}

bool Example::OnUserUpdate(float fElapsedTime) { return PlayPreview(*this, fElapsedTime); }

namespace {

// One draw of the reorder: a copy from the sheet, onto lines drawn before or not, or the
// clearing of lines no copy lands on.
struct Stroke {
  PixelRect to;
  olc::vi2d from;
  enum { kDraw, kClearAndDraw, kClear } kind;
};

// Frame columns are narrow strips of the whole height: drawn all at once, each would walk the
// sheet from top to bottom again, so they are drawn in bands of this many pixel rows, every
// strip's part of a band before the next band.
constexpr int32_t kColumnBand = 8;

}  // namespace

void Example::ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas, BlockAxis axis, bool keep_tail) {
  // No pass over the canvas only to clear it: the first copy that lands on a line clears it
  // as it draws, and lines no copy lands on are cleared at the end. Later copies to a line
  // draw over what the earlier ones left, so the pixels are those of clearing first.
  const olc::vi2d size{canvas->width, canvas->height};
  const int32_t lines = LinesOf(size, axis);
  std::vector<bool> drawn(size_t(std::max(lines, 0)), false);
  std::vector<Stroke> strokes;
  for (const LineCopy& copy : PlanCopies({sheet.width, sheet.height}, axis, keep_tail)) {
    const int32_t end = std::min(copy.to + copy.lines, lines);
    for (int32_t line = std::max(copy.to, 0), next; line < end; line = next) {
      const bool drawn_before = drawn[line];
      for (next = line; next < end && drawn[next] == drawn_before; ++next) drawn[next] = true;
      strokes.push_back({LinesRect(size, axis, line, next - line), PixelOnLine(axis, copy.from + (line - copy.to), 0),
                         drawn_before ? Stroke::kDraw : Stroke::kClearAndDraw});
    }
  }
  for (int32_t line = 0, next; line < lines; line = next) {
    next = int32_t(std::find(drawn.begin() + line, drawn.end(), !drawn[line]) - drawn.begin());
    if (!drawn[line]) strokes.push_back({LinesRect(size, axis, line, next - line), {}, Stroke::kClear});
  }
  // Strokes on different pixel rows never meet, so drawing band by band leaves the same pixels.
  SetDrawTarget(canvas);
  const int32_t band = axis == BlockAxis::kRows ? std::max(size.y, 1) : kColumnBand;
  for (int32_t top = 0; top < size.y; top += band)
    for (const Stroke& stroke : strokes) {
      const int32_t y0 = std::max(stroke.to.pos.y, top);
      const int32_t y1 = std::min(stroke.to.pos.y + stroke.to.size.y, top + band);
      if (y0 >= y1) continue;
      const olc::vi2d to{stroke.to.pos.x, y0}, part{stroke.to.size.x, y1 - y0};
      const olc::vi2d from{stroke.from.x, stroke.from.y + (y0 - stroke.to.pos.y)};
      switch (stroke.kind) {
        case Stroke::kDraw: DrawPartialSprite(to, &sheet, from, part); break;
        case Stroke::kClearAndDraw: ClearAndDrawPartialSprite(to, &sheet, from, part); break;
        case Stroke::kClear: ClearRect(to, part, olc::BLANK); break;
      }
    }
  SetDrawTarget(nullptr);
}
