#include "sheet/reorder_sheet.h"

#include <algorithm>
#include <vector>

#include "sheet/block_plan.h"

namespace {

// One draw of the reorder: a copy from the sheet, onto lines drawn before or not, or the
// clearing of lines no copy lands on.
struct Stroke {
  PixelRect to;
  olc::vi2d from;
  enum { kDraw, kClearAndDraw, kClear } kind;
};

}  // namespace

void ReorderSheet(olc::PixelGameEngine& engine, const olc::Sprite& sheet, olc::Sprite* canvas,
                  const SheetGeometry& geometry, bool keep_tail) {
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
  engine.SetDrawTarget(canvas);
  if (axis == BlockAxis::kRows) {
    for (const Stroke& stroke : strokes) {
      switch (stroke.kind) {
        case Stroke::kDraw: engine.DrawPartialSprite(stroke.to.pos, &sheet, stroke.from, stroke.to.size); break;
        case Stroke::kClearAndDraw:
          engine.ClearAndDrawPartialSprite(stroke.to.pos, &sheet, stroke.from, stroke.to.size);
          break;
        case Stroke::kClear: engine.ClearRect(stroke.to.pos, stroke.to.size, olc::BLANK); break;
      }
    }
  } else {
    // Frame columns are narrow strips of the whole height: drawn one after another, each
    // would walk both sheets from top to bottom again. As spans of the same rows they are
    // drawn a pixel row at a time.
    std::vector<olc::PixelGameEngine::RowSpan> spans;
    for (const Stroke& stroke : strokes)
      if (stroke.kind == Stroke::kClear) engine.ClearRect(stroke.to.pos, stroke.to.size, olc::BLANK);
      else spans.push_back({stroke.from.x, stroke.to.pos.x, stroke.to.size.x, stroke.kind == Stroke::kClearAndDraw});
    engine.DrawRowSpans(&sheet, 0, 0, size.y, spans);
  }
  engine.SetDrawTarget(nullptr);
}

void DrawLayout(olc::PixelGameEngine& engine, const olc::Sprite& sheet, olc::Sprite* canvas, const LayoutPlan& plan) {
  engine.SetDrawTarget(canvas);
  engine.Clear(olc::BLANK);
  for (const CellCopy& copy : plan.copies)
    engine.DrawPartialSprite(copy.to, &sheet, copy.from, copy.size, copy.flip ? olc::Sprite::HORIZ : olc::Sprite::NONE);
  engine.SetDrawTarget(nullptr);
}
