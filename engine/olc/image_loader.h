// The image-loader slot: how sprites are read from and written to files.
//
// The engine installs an ImageLoader_STB when an application is constructed. The engine
// only declares it: the application supplies its definition, so that the program decides
// which codec and which file handling it links (see the application's sheet codec).
#ifndef OLC_IMAGE_LOADER_H
#define OLC_IMAGE_LOADER_H

#include <string>

#include "olc/pixel.h"

namespace olc {

class ResourcePack;
class Sprite;

class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  virtual rcode LoadImageResource(Sprite* spr, const std::string& image_file, ResourcePack* pack) = 0;
  virtual rcode SaveImageResource(Sprite* spr, const std::string& image_file) = 0;
};

class ImageLoader_STB : public ImageLoader {
 public:
  rcode LoadImageResource(Sprite* spr, const std::string& image_file, ResourcePack* pack) override;
  rcode SaveImageResource(Sprite* spr, const std::string& image_file) override;
};

}  // namespace olc

#endif  // OLC_IMAGE_LOADER_H
