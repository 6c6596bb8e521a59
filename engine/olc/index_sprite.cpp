/*
 * Looks colours up through the palette, for one point or, when widening, for the whole image in a
 * single loop.
 */
#include "olc/index_sprite.h"

namespace olc {

// Each side is widened before multiplying, so the product is not computed in 32-bit int.
IndexSprite::IndexSprite(int32_t w, int32_t h) : width(w), height(h), indices(size_t(w) * size_t(h), 0) {
  palette.fill(BLANK);
}

Pixel IndexSprite::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return BLANK;
  return palette[indices[size_t(y) * size_t(width) + size_t(x)]];
}

Sprite IndexSprite::Widened() const {
  Sprite sprite(width, height);
  WidenInto(&sprite);
  return sprite;
}

void IndexSprite::WidenInto(Sprite* sprite) const {
  Pixel* out = sprite->GetData();
  // Bounded by the index count alone: a smaller `sprite` would be written past its end.
  for (size_t i = 0; i < indices.size(); ++i) out[i] = palette[indices[i]];
}

}  // namespace olc
