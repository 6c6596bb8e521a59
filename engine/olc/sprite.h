// An RGBA image held in memory, and the process-wide slot of the loader that reads and writes it.
#ifndef OLC_SPRITE_H
#define OLC_SPRITE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "olc/pixel.h"

namespace olc {

class ImageLoader;
class ResourcePack;

class Sprite {
 public:
  // How a partial draw turns the area it copies: HORIZ mirrors it left to right.
  enum Flip { NONE = 0, HORIZ = 1 };

  // An empty 0 x 0 image.
  Sprite() = default;
  // An image of the given size, opaque black everywhere. Throws std::bad_alloc when it cannot be held.
  Sprite(int32_t w, int32_t h);
  // Runs the loader on `file`; the result code is dropped and the image exists whatever happened.
  explicit Sprite(const std::string& file, ResourcePack* pack = nullptr);

  rcode LoadFromFile(const std::string& file, ResourcePack* pack = nullptr);
  // Hands this image and the name to the installed loader's save operation.
  rcode SaveToFile(const std::string& file);

  // Outside the image: the blank pixel.
  Pixel GetPixel(int32_t x, int32_t y) const;
  // Outside the image: nothing happens and false is returned.
  bool SetPixel(int32_t x, int32_t y, Pixel p);
  Pixel* GetData() { return pColData.data(); }
  const Pixel* GetData() const { return pColData.data(); }

  int32_t width = 0;
  int32_t height = 0;
  // Row-major, top row first, no gaps between rows.
  std::vector<Pixel> pColData;

  // Installed by the engine when an application is constructed.
  static std::unique_ptr<ImageLoader> loader;
};

}  // namespace olc

#endif  // OLC_SPRITE_H
