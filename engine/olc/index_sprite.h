// An image of palette indices, one byte a pixel, with the colour each of the 256 indices
// stands for: a palette or grey image before it is widened to RGBA. Drawing one moves a
// quarter of the bytes an RGBA image of the same size does.
#ifndef OLC_INDEX_SPRITE_H
#define OLC_INDEX_SPRITE_H

#include <array>
#include <cstdint>
#include <vector>

#include "olc/pixel.h"
#include "olc/sprite.h"

namespace olc {

class IndexSprite {
 public:
  // An empty 0 x 0 image; every index's colour is the blank pixel until set.
  IndexSprite() { palette.fill(BLANK); }
  // An image of the given size, index 0 everywhere, every index's colour the blank pixel.
  // Throws std::bad_alloc when it cannot be held.
  IndexSprite(int32_t w, int32_t h);

  // The colour at (x, y); outside the image, the blank pixel.
  Pixel GetPixel(int32_t x, int32_t y) const;
  // The same pixels as an RGBA image. Throws std::bad_alloc when it cannot be held.
  Sprite Widened() const;
  // The same into `sprite`, which has this image's size.
  void WidenInto(Sprite* sprite) const;
  uint8_t* GetData() { return indices.data(); }
  const uint8_t* GetData() const { return indices.data(); }

  int32_t width = 0;
  int32_t height = 0;
  // Row-major, top row first, no gaps between rows.
  std::vector<uint8_t> indices;
  std::array<Pixel, 256> palette;
  // The index that clearing writes and that points outside the image read as when drawn;
  // its colour is the blank pixel.
  uint8_t blank = 0;
};

}  // namespace olc

#endif  // OLC_INDEX_SPRITE_H
