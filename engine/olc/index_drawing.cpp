// The engine's drawing onto index sprites: PixelGameEngine's index calls.
#include <algorithm>
#include <cstring>
#include <vector>

#include "olc/index_rows.h"
#include "olc/pixel_game_engine.h"
#include "olc/span_columns.h"

namespace olc {
namespace {

// What one call draws with, worked out once for all its rows.
struct IndexDraw {
  IndexRule rule;
  bool mask;
  uint8_t blank;  // the target's
  RowCode code;
};

IndexDraw DrawOf(const IndexSprite& sprite, const IndexSprite& target, Pixel::Mode mode, RowCode code) {
  return {StoredIndices(sprite.palette, mode), mode == Pixel::MASK, target.blank, code};
}

// The first index of row `y` of `sprite`; null when the row lies outside it.
const uint8_t* RowOf(const IndexSprite& sprite, int64_t y) {
  return y >= 0 && y < sprite.height ? sprite.GetData() + y * sprite.width : nullptr;
}

// One row of a partial draw, as the RGBA draws do it with pixels: `to_row` and `from_row`
// are the row's first indices in the target and in the sprite, `from_row` null when the row
// lies outside the sprite; `first_read` is the sprite column of the leftmost index read.
// Points read outside the sprite store the target's blank in normal mode and nothing under
// the mask, which leaves the blank of a cleared area.
void DrawIndexRow(uint8_t* to_row, const uint8_t* from_row, int64_t first_read, const SpanColumns& c,
                  const IndexDraw& draw, bool onto_blank, bool mirrored) {
  const SpanRow row = SplitRow(c, from_row != nullptr);
  const bool blank_outside = !draw.mask || onto_blank;
  uint8_t* to = to_row + row.first;
  if (blank_outside && row.before) std::memset(to, draw.blank, size_t(row.before));
  to += row.before;
  if (row.inside) {
    const uint8_t* from = from_row + first_read;
    const size_t count = size_t(row.inside);
    if (mirrored) DrawIndicesMirrored(to, from, count, draw.rule, draw.code);
    else if (onto_blank) DrawIndicesOntoBlank(to, from, count, draw.rule, draw.blank, draw.code);
    else DrawIndices(to, from, count, draw.rule, draw.code);
  }
  if (blank_outside && row.after) std::memset(to + row.inside, draw.blank, size_t(row.after));
}

// A partial draw onto `target`, another sprite than `sprite`, row by row.
void CopyIndexArea(IndexSprite& target, const IndexSprite& sprite, const vi2d& pos, const vi2d& sourcepos,
                   const vi2d& size, const IndexDraw& draw, bool onto_blank, bool mirrored) {
  const SpanColumns c = mirrored ? ClipMirroredColumns(pos.x, sourcepos.x, size.x, target.width, sprite.width)
                                 : ClipColumns(pos.x, sourcepos.x, size.x, target.width, sprite.width);
  if (c.x0 >= c.x1) return;
  const int64_t first_read = mirrored ? MirroredFirst(c, sprite.width) : c.from + c.s0;
  const int64_t y0 = std::max<int64_t>(0, -int64_t(pos.y));
  const int64_t y1 = std::min<int64_t>(size.y, int64_t(target.height) - pos.y);
  for (int64_t y = y0; y < y1; ++y)
    DrawIndexRow(target.GetData() + (pos.y + y) * target.width, RowOf(sprite, sourcepos.y + y), first_read, c, draw,
                 onto_blank, mirrored);
}

// A partial draw one point after another in rows from the top, each reading the sprite as
// the points before left it: for a sprite drawn onto itself.
void DrawIndexPointByPoint(IndexSprite& target, const IndexSprite& sprite, const vi2d& pos, const vi2d& sourcepos,
                           const vi2d& size, const IndexDraw& draw, bool mirrored) {
  const auto [x0, x1, y0, y1] = ClipArea(pos, size, target.width, target.height);
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t sy = int64_t(sourcepos.y) + y;
    uint8_t* to_row = target.GetData() + (pos.y + y) * int64_t(target.width);
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t sx = int64_t(sourcepos.x) + (mirrored ? size.x - 1 - x : x);
      if (sx >= 0 && sx < sprite.width && sy >= 0 && sy < sprite.height) {
        const uint8_t index = sprite.indices[size_t(sy * sprite.width + sx)];
        if (draw.rule.stored[index]) to_row[pos.x + x] = index;
      } else if (!draw.mask) {
        to_row[pos.x + x] = draw.blank;
      }
    }
  }
}

}  // namespace

void PixelGameEngine::ClearIndexRect(const vi2d& pos, const vi2d& size) {
  if (!index_draw_target_) return;
  IndexSprite& target = *index_draw_target_;
  const int64_t x0 = std::max<int64_t>(pos.x, 0), x1 = std::min<int64_t>(int64_t(pos.x) + size.x, target.width);
  const int64_t y0 = std::max<int64_t>(pos.y, 0), y1 = std::min<int64_t>(int64_t(pos.y) + size.y, target.height);
  if (x0 >= x1 || y0 >= y1) return;
  // Whole rows are one run.
  if (x0 == 0 && x1 == target.width) {
    std::memset(target.GetData() + y0 * target.width, target.blank, size_t((y1 - y0) * target.width));
    return;
  }
  for (int64_t y = y0; y < y1; ++y)
    std::memset(target.GetData() + (y * target.width + x0), target.blank, size_t(x1 - x0));
}

void PixelGameEngine::DrawPartialIndexSprite(const vi2d& pos, const IndexSprite* sprite, const vi2d& sourcepos,
                                             const vi2d& size, Sprite::Flip flip) {
  if (!sprite || !index_draw_target_ || pixel_mode_ == Pixel::ALPHA) return;
  const IndexDraw draw = DrawOf(*sprite, *index_draw_target_, pixel_mode_, RowCode::kSimd);
  const bool mirrored = flip == Sprite::HORIZ;
  if (sprite == index_draw_target_)
    DrawIndexPointByPoint(*index_draw_target_, *sprite, pos, sourcepos, size, draw, mirrored);
  else CopyIndexArea(*index_draw_target_, *sprite, pos, sourcepos, size, draw, false, mirrored);
}

void PixelGameEngine::ClearAndDrawPartialIndexSprite(const vi2d& pos, const IndexSprite* sprite, const vi2d& sourcepos,
                                                     const vi2d& size) {
  if (sprite && index_draw_target_ && sprite != index_draw_target_ && pixel_mode_ != Pixel::ALPHA) {
    const IndexDraw draw = DrawOf(*sprite, *index_draw_target_, pixel_mode_, RowCode::kSimd);
    CopyIndexArea(*index_draw_target_, *sprite, pos, sourcepos, size, draw, true, false);
    return;
  }
  ClearIndexRect(pos, size);
  DrawPartialIndexSprite(pos, sprite, sourcepos, size);
}

void PixelGameEngine::DrawIndexRowSpans(const IndexSprite* sprite, int32_t source_y, int32_t pos_y, int32_t rows,
                                        std::span<const RowSpan> spans, RowCode code) {
  if (!sprite || !index_draw_target_) return;
  IndexSprite& target = *index_draw_target_;
  const int64_t y0 = std::max<int64_t>(0, -int64_t(pos_y));
  const int64_t y1 = std::min<int64_t>(rows, int64_t(target.height) - pos_y);
  if (sprite == &target || pixel_mode_ == Pixel::ALPHA) {
    // Span by span, as the calls one row high would draw them; rows outside the target draw nothing.
    for (int64_t y = y0; y < y1; ++y)
      for (const RowSpan& span : spans) {
        const vi2d pos{span.to_x, int32_t(pos_y + y)}, sourcepos{span.from_x, int32_t(source_y + y)};
        if (span.clear_first) ClearAndDrawPartialIndexSprite(pos, sprite, sourcepos, {span.width, 1});
        else DrawPartialIndexSprite(pos, sprite, sourcepos, {span.width, 1});
      }
    return;
  }
  const IndexDraw draw = DrawOf(*sprite, target, pixel_mode_, code);
  std::vector<SpanColumns> columns;
  columns.reserve(spans.size());
  for (const RowSpan& span : spans)
    columns.push_back(ClipColumns(span.to_x, span.from_x, span.width, target.width, sprite->width));
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* from_row = RowOf(*sprite, source_y + y);
    uint8_t* to_row = target.GetData() + (pos_y + y) * target.width;
    for (size_t i = 0; i < spans.size(); ++i)
      DrawIndexRow(to_row, from_row, columns[i].from + columns[i].s0, columns[i], draw, spans[i].clear_first, false);
  }
}

}  // namespace olc
