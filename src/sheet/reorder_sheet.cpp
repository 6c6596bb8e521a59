#include "sheet/reorder_sheet.h"

#include <algorithm>
#include <span>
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

// The strokes that redraw a sheet of `sheet_size` onto a canvas of `size`.
std::vector<Stroke> PlanStrokes(olc::vi2d sheet_size, olc::vi2d size, const SheetGeometry& geometry, bool keep_tail) {
  const BlockAxis axis = geometry.axis;
  // No pass over the canvas only to clear it: the first copy that lands on a line clears it
  // as it draws, and lines no copy lands on are cleared at the end. Later copies to a line
  // draw over what the earlier ones left, so the pixels are those of clearing first.
  const int32_t lines = LinesOf(size, axis);
  std::vector<bool> drawn(size_t(std::max(lines, 0)), false);
  std::vector<Stroke> strokes;
  for (const LineCopy& copy : PlanCopies(sheet_size, geometry, keep_tail)) {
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
  return strokes;
}

// The engine's drawing calls for each kind of image, so that both are drawn alike.
struct RgbaCalls {
  olc::PixelGameEngine& engine;
  void Target(olc::Sprite* canvas) { engine.SetDrawTarget(canvas); }
  void Clear(const PixelRect& rect) { engine.ClearRect(rect.pos, rect.size, olc::BLANK); }
  void Draw(olc::vi2d pos, const olc::Sprite& sheet, olc::vi2d from, olc::vi2d size,
            olc::Sprite::Flip flip = olc::Sprite::NONE) {
    engine.DrawPartialSprite(pos, &sheet, from, size, flip);
  }
  void ClearAndDraw(olc::vi2d pos, const olc::Sprite& sheet, olc::vi2d from, olc::vi2d size) {
    engine.ClearAndDrawPartialSprite(pos, &sheet, from, size);
  }
  void Spans(const olc::Sprite& sheet, int32_t rows, std::span<const olc::PixelGameEngine::RowSpan> spans) {
    engine.DrawRowSpans(&sheet, 0, 0, rows, spans);
  }
};

struct IndexCalls {
  olc::PixelGameEngine& engine;
  void Target(olc::IndexSprite* canvas) { engine.SetIndexDrawTarget(canvas); }
  void Clear(const PixelRect& rect) { engine.ClearIndexRect(rect.pos, rect.size); }
  void Draw(olc::vi2d pos, const olc::IndexSprite& sheet, olc::vi2d from, olc::vi2d size,
            olc::Sprite::Flip flip = olc::Sprite::NONE) {
    engine.DrawPartialIndexSprite(pos, &sheet, from, size, flip);
  }
  void ClearAndDraw(olc::vi2d pos, const olc::IndexSprite& sheet, olc::vi2d from, olc::vi2d size) {
    engine.ClearAndDrawPartialIndexSprite(pos, &sheet, from, size);
  }
  void Spans(const olc::IndexSprite& sheet, int32_t rows, std::span<const olc::PixelGameEngine::RowSpan> spans) {
    engine.DrawIndexRowSpans(&sheet, 0, 0, rows, spans);
  }
};

template <typename Calls, typename Image>
void Reorder(Calls calls, const Image& sheet, Image* canvas, const SheetGeometry& geometry, bool keep_tail) {
  const olc::vi2d size{canvas->width, canvas->height};
  const std::vector<Stroke> strokes = PlanStrokes({sheet.width, sheet.height}, size, geometry, keep_tail);
  calls.Target(canvas);
  if (geometry.axis == BlockAxis::kRows) {
    for (const Stroke& stroke : strokes) {
      switch (stroke.kind) {
        case Stroke::kDraw: calls.Draw(stroke.to.pos, sheet, stroke.from, stroke.to.size); break;
        case Stroke::kClearAndDraw: calls.ClearAndDraw(stroke.to.pos, sheet, stroke.from, stroke.to.size); break;
        case Stroke::kClear: calls.Clear(stroke.to); break;
      }
    }
  } else {
    // Frame columns are narrow strips of the whole height: drawn one after another, each
    // would walk both sheets from top to bottom again. As spans of the same rows they are
    // drawn a pixel row at a time.
    std::vector<olc::PixelGameEngine::RowSpan> spans;
    for (const Stroke& stroke : strokes)
      if (stroke.kind == Stroke::kClear) calls.Clear(stroke.to);
      else spans.push_back({stroke.from.x, stroke.to.pos.x, stroke.to.size.x, stroke.kind == Stroke::kClearAndDraw});
    calls.Spans(sheet, size.y, spans);
  }
  calls.Target(nullptr);
}

template <typename Calls, typename Image>
void Layout(Calls calls, const Image& sheet, Image* canvas, const LayoutPlan& plan) {
  calls.Target(canvas);
  calls.Clear({{0, 0}, {canvas->width, canvas->height}});
  for (const CellCopy& copy : plan.copies)
    calls.Draw(copy.to, sheet, copy.from, copy.size, copy.flip ? olc::Sprite::HORIZ : olc::Sprite::NONE);
  calls.Target(nullptr);
}

}  // namespace

void ReorderSheet(olc::PixelGameEngine& engine, const olc::Sprite& sheet, olc::Sprite* canvas,
                  const SheetGeometry& geometry, bool keep_tail) {
  Reorder(RgbaCalls{engine}, sheet, canvas, geometry, keep_tail);
}

void ReorderSheet(olc::PixelGameEngine& engine, const olc::IndexSprite& sheet, olc::IndexSprite* canvas,
                  const SheetGeometry& geometry, bool keep_tail) {
  Reorder(IndexCalls{engine}, sheet, canvas, geometry, keep_tail);
}

void DrawLayout(olc::PixelGameEngine& engine, const olc::Sprite& sheet, olc::Sprite* canvas, const LayoutPlan& plan) {
  Layout(RgbaCalls{engine}, sheet, canvas, plan);
}

void DrawLayout(olc::PixelGameEngine& engine, const olc::IndexSprite& sheet, olc::IndexSprite* canvas,
                const LayoutPlan& plan) {
  Layout(IndexCalls{engine}, sheet, canvas, plan);
}
