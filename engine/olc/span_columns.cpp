#include "olc/span_columns.h"

#include <algorithm>

namespace olc {

SpanColumns ClipColumns(int32_t to, int64_t from, int32_t width, int32_t target_width, int32_t sprite_width) {
  SpanColumns c{to, from, std::max<int64_t>(0, -int64_t(to)), std::min<int64_t>(width, int64_t(target_width) - to),
                0,  0};
  c.s0 = std::clamp<int64_t>(-from, c.x0, std::max(c.x0, c.x1));
  c.s1 = std::clamp<int64_t>(int64_t(sprite_width) - from, c.s0, std::max(c.x0, c.x1));
  return c;
}

SpanColumns ClipMirroredColumns(int32_t to, int32_t from, int32_t width, int32_t target_width, int32_t sprite_width) {
  // Column x reads inside the sprite for x in [from + width - sprite_width, from + width):
  // the columns that an unmirrored draw from sprite_width - width - from reads inside it.
  return ClipColumns(to, int64_t(sprite_width) - width - from, width, target_width, sprite_width);
}

}  // namespace olc
