/*
 * Both placements settle a size first and then centre it, halving the leftover space in whole
 * pixels. Shrinking is shared and multiplies in 64 bits, so the products of two 32-bit sides
 * cannot overflow.
 */
#include "olc/window_fit.h"

#include <algorithm>
#include <cstdint>

namespace olc {
namespace {

// `size` scaled to fit inside `room` with its proportions kept, touching two sides.
vi2d Shrunk(vi2d size, vi2d room) {
  // Compares proportions without dividing: 800 x 200 in a room of 400 x 300 gives 240000 >= 80000,
  // so the width becomes 400 and the height 200 * 400 / 800 = 100. The minimum of 1 keeps a very
  // thin shape from rounding to nothing.
  if (int64_t(size.x) * room.y >= int64_t(size.y) * room.x)
    return {room.x, int32_t(std::max<int64_t>(1, int64_t(size.y) * room.x / size.x))};
  return {int32_t(std::max<int64_t>(1, int64_t(size.x) * room.y / size.y)), room.y};
}

}  // namespace

PixelRect PlaceWindow(vi2d wanted, PixelRect area) {
  if (area.size.x <= 0 || area.size.y <= 0) return {{0, 0}, wanted};
  const bool fits = wanted.x <= area.size.x && wanted.y <= area.size.y;
  const vi2d size = fits ? wanted : Shrunk(wanted, area.size);
  return {{area.pos.x + (area.size.x - size.x) / 2, area.pos.y + (area.size.y - size.y) / 2}, size};
}

PixelRect FitPicture(vi2d picture, vi2d window) {
  if (picture.x <= 0 || picture.y <= 0 || window.x <= 0 || window.y <= 0) return {{0, 0}, {0, 0}};
  const vi2d size = Shrunk(picture, window);
  return {{(window.x - size.x) / 2, (window.y - size.y) / 2}, size};
}

}  // namespace olc
