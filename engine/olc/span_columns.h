// How the area of a partial draw falls onto the target, and the columns of one of its rows
// onto the target and the sprite: shared by the RGBA and the index draws, so that both clip
// alike.
#ifndef OLC_SPAN_COLUMNS_H
#define OLC_SPAN_COLUMNS_H

#include <algorithm>
#include <cstdint>

#include "olc/pixel.h"

namespace olc {

// Of an area `size` placed at `pos` on a target, the part [x0, x1) x [y0, y1) in the area's
// own coordinates that lies inside the target; empty when x0 >= x1 or y0 >= y1.
struct AreaClip {
  int64_t x0, x1, y0, y1;
};

inline AreaClip ClipArea(const vi2d& pos, const vi2d& size, int32_t target_width, int32_t target_height) {
  return {std::max<int64_t>(0, -int64_t(pos.x)), std::min<int64_t>(size.x, int64_t(target_width) - pos.x),
          std::max<int64_t>(0, -int64_t(pos.y)), std::min<int64_t>(size.y, int64_t(target_height) - pos.y)};
}

// The columns of a partial draw `width` across, from column `from` of the sprite to column
// `to` of the target, as they fall: [x0, x1) of them land inside the target and of those
// [s0, s1) read inside the sprite.
struct SpanColumns {
  int64_t to, from, x0, x1, s0, s1;
};

SpanColumns ClipColumns(int32_t to, int64_t from, int32_t width, int32_t target_width, int32_t sprite_width);

// The columns of a mirrored draw, where column x of the area reads column
// from + width - 1 - x of the sprite: [s0, s1) are those that read inside it, from
// MirroredFirst() leftwards.
SpanColumns ClipMirroredColumns(int32_t to, int32_t from, int32_t width, int32_t target_width, int32_t sprite_width);

// Of a mirrored draw's columns, the leftmost sprite column read: the one the last of
// [s0, s1) reads.
inline int64_t MirroredFirst(const SpanColumns& c, int32_t sprite_width) { return sprite_width - c.from - c.s1; }

// One row of the span's columns inside the target, left to right: `before` that read
// outside the sprite (every one, when the row lies outside it), `inside` that read inside
// it, `after` that read outside again. `first` is the target column of the first.
struct SpanRow {
  int64_t first, before, inside, after;
};

inline SpanRow SplitRow(const SpanColumns& c, bool row_in_sprite) {
  if (c.x0 >= c.x1) return {c.to + c.x0, 0, 0, 0};
  const int64_t inside = row_in_sprite ? c.s1 - c.s0 : 0;
  if (!inside) return {c.to + c.x0, c.x1 - c.x0, 0, 0};
  return {c.to + c.x0, c.s0 - c.x0, inside, c.x1 - c.s1};
}

}  // namespace olc

#endif  // OLC_SPAN_COLUMNS_H
