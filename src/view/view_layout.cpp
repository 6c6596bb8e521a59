/*
 * Works out sizes and text that fit the space at hand, and draws the title line and checkerboard
 * from them. Nothing is kept between calls.
 */
#include "view/view_layout.h"

#include <algorithm>
#include <cstdint>

#include "olc/font.h"

olc::vi2d FitInside(olc::vi2d size, olc::vi2d room) {
  if (size.x <= 0 || size.y <= 0 || room.x <= 0 || room.y <= 0) return {0, 0};
  // The tighter side decides: 16 x 32 in 100 x 100 allows 6 and 3, so it becomes 48 x 96.
  const int32_t whole = std::min(room.x / size.x, room.y / size.y);
  if (whole >= 1) return {size.x * whole, size.y * whole};
  // Wider than the room in proportion: the width touches, the height follows.
  if (int64_t(size.x) * room.y >= int64_t(size.y) * room.x)
    return {room.x, int32_t(std::max<int64_t>(1, int64_t(size.y) * room.x / size.x))};
  // The height touches here: 200 x 400 in 100 x 100 becomes 50 x 100.
  return {int32_t(std::max<int64_t>(1, int64_t(size.x) * room.y / size.y)), room.y};
}

std::string NameThatFits(const std::string& name, size_t width) {
  if (name.size() <= width) return name;
  if (width <= 3) return std::string(width, '.');
  // The end of a name is kept: "sheet_walk.png" in 10 characters becomes "...alk.png".
  return "..." + name.substr(name.size() - (width - 3));
}

void DrawCheckerboard(olc::PixelGameEngine& engine, olc::vi2d pos, olc::vi2d size) {
  constexpr int32_t kSquare = 4;
  // Squares at the right and bottom edges are cut to stay inside the rectangle.
  for (int32_t y = 0; y < size.y; y += kSquare)
    for (int32_t x = 0; x < size.x; x += kSquare)
      engine.FillRect({pos.x + x, pos.y + y}, {std::min(kSquare, size.x - x), std::min(kSquare, size.y - y)},
                      ((x + y) / kSquare) % 2 ? kCheckDark : kCheckLight);
}

void DrawTitleLine(olc::PixelGameEngine& engine, const std::string& name, const std::string& counter) {
  const int32_t counter_x = engine.GetScreenSize().x - kViewMargin - int32_t(counter.size()) * olc::kGlyphAdvance;
  // A counter too wide for the screen would make this negative, which as a size_t would be huge; 0
  // leaves the name out.
  const size_t name_width = size_t(std::max(0, (counter_x - 2 * kViewMargin) / olc::kGlyphAdvance));
  engine.DrawString({kViewMargin, kViewMargin}, NameThatFits(name, name_width), kViewText);
  engine.DrawString({counter_x, kViewMargin}, counter, kViewText);
}
