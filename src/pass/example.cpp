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

Example::Example(RunOptions options) : options_(std::move(options)) { sAppName = "Example"; }

bool Example::OnUserCreate() {
  const RunOptions& options = options_;
  SetPixelMode(options.copyAlpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
  result_ = StreamedPass(*this, options, JobsForAddressSpace(options.jobCount)).Run();
  SetDrawTarget(nullptr);
  if (result_.stopSignal) return false;
  std::cout << "Done!" << std::endl;
  if (!options.preview) return false;
  std::vector<PreviewSheet> shown;
  if (options.dryRun) {
    for (size_t i : result_.checked)
      shown.push_back({options.sheetJobs[i].input, [this, i] { return ReorderedInput(i); }});
  } else {
    for (const WrittenSheet& written : result_.written) shown.push_back(WrittenPreview(written));
  }
  return preview_.Start(*this, std::move(shown), options.dryRun, options.geometry, options.outputOrder);
}

olc::Sprite Example::ReorderedInput(size_t i) {
  // Only a regular file is read again: a pipe was emptied by the pass and would never end.
  SheetRead read;
  olc::Sprite sheet;
  if (read.Start(options_.sheetJobs[i].input, true) || read.Finish() || DecodeSheet(read.bytes().data(), read.bytes().size(), &sheet))
    return {};
  read.Release();
  olc::Sprite canvas(sheet.width, sheet.height);
  ReorderSheet(sheet, &canvas, options_.geometry, options_.keepTail);
  return canvas;
}

bool Example::OnUserUpdate(float fElapsedTime) { return preview_.Play(*this, fElapsedTime); }

namespace {

// One draw of the reorder: a copy from the sheet, onto lines drawn before or not, or the
// clearing of lines no copy lands on.
struct Stroke {
  PixelRect to;
  olc::vi2d from;
  enum { kDraw, kClearAndDraw, kClear } kind;
};

}  // namespace

void Example::ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas, const SheetGeometry& geometry,
                           bool keep_tail) {
  const BlockAxis axis = geometry.axis;
  // No pass over the canvas only to clear it: the first copy that lands on a line clears it
  // as it draws, and lines no copy lands on are cleared at the end. Later copies to a line
  // draw over what the earlier ones left, so the pixels are those of clearing first.
  const olc::vi2d size{canvas->width, canvas->height};
  const int32_t lines = LinesOf(size, axis);
  std::vector<bool> drawn(size_t(std::max(lines, 0)), false);
  std::vector<Stroke> strokes;
  for (const LineCopy& copy : PlanCopies({sheet.width, sheet.height}, geometry, keep_tail)) {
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
  SetDrawTarget(canvas);
  if (axis == BlockAxis::kRows) {
    for (const Stroke& stroke : strokes) {
      switch (stroke.kind) {
        case Stroke::kDraw: DrawPartialSprite(stroke.to.pos, &sheet, stroke.from, stroke.to.size); break;
        case Stroke::kClearAndDraw: ClearAndDrawPartialSprite(stroke.to.pos, &sheet, stroke.from, stroke.to.size); break;
        case Stroke::kClear: ClearRect(stroke.to.pos, stroke.to.size, olc::BLANK); break;
      }
    }
  } else {
    // Frame columns are narrow strips of the whole height: drawn one after another, each
    // would walk both sheets from top to bottom again. As spans of the same rows they are
    // drawn a pixel row at a time.
    std::vector<RowSpan> spans;
    for (const Stroke& stroke : strokes)
      if (stroke.kind == Stroke::kClear)
        ClearRect(stroke.to.pos, stroke.to.size, olc::BLANK);
      else
        spans.push_back({stroke.from.x, stroke.to.pos.x, stroke.to.size.x, stroke.kind == Stroke::kClearAndDraw});
    DrawRowSpans(&sheet, 0, 0, size.y, spans);
  }
  SetDrawTarget(nullptr);
}
