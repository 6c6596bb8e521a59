#include "olc/sprite.h"

#include "olc/image_loader.h"

namespace olc {

std::unique_ptr<ImageLoader> Sprite::loader;

Sprite::Sprite(int32_t w, int32_t h)
    : width(w), height(h), pColData(size_t(w) * size_t(h), BLACK) {}

Sprite::Sprite(const std::string& file, ResourcePack* pack) { LoadFromFile(file, pack); }

rcode Sprite::LoadFromFile(const std::string& file, ResourcePack* pack) {
  return loader ? loader->LoadImageResource(this, file, pack) : FAIL;
}

rcode Sprite::SaveToFile(const std::string& file) {
  return loader ? loader->SaveImageResource(this, file) : FAIL;
}

Pixel Sprite::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return BLANK;
  return pColData[size_t(y) * size_t(width) + size_t(x)];
}

bool Sprite::SetPixel(int32_t x, int32_t y, Pixel p) {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  pColData[size_t(y) * size_t(width) + size_t(x)] = p;
  return true;
}

}  // namespace olc
