#include "olc/sprite.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "olc/image_loader.h"

namespace olc {
namespace {

// Asks for huge pages under the pixels of a large image: first touching fresh memory one
// small page at a time costs several times more than filling it.
void AdviseHugePages(const std::vector<Pixel>& pixels) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  if (pixels.capacity() * sizeof(Pixel) < 2 * kHugePage) return;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(pixels.data()) + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(pixels.data() + pixels.capacity()) & ~(kHugePage - 1);
  // Only a hint: where huge pages cannot be had, small ones serve.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)pixels;
#endif
}

}  // namespace

std::unique_ptr<ImageLoader> Sprite::loader;

Sprite::Sprite(int32_t w, int32_t h) : width(w), height(h) {
  pColData.reserve(size_t(w) * size_t(h));
  AdviseHugePages(pColData);
  // Value-initialised pixels are opaque black, and make a vector fill several times faster
  // than assign()'s copies of a given pixel.
  static_assert(Pixel() == BLACK);
  pColData.resize(size_t(w) * size_t(h));
}

Sprite::Sprite(const std::string& file, ResourcePack* pack) { LoadFromFile(file, pack); }

rcode Sprite::LoadFromFile(const std::string& file, ResourcePack* pack) {
  return loader ? loader->LoadImageResource(this, file, pack) : FAIL;
}

rcode Sprite::SaveToFile(const std::string& file) { return loader ? loader->SaveImageResource(this, file) : FAIL; }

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
