// One worker's canvases, kept from sheet to sheet while they are small: touching fresh
// memory costs more than filling it again.
#ifndef TESSAROW_CANVAS_STORE_H
#define TESSAROW_CANVAS_STORE_H

#include <cstdint>
#include <memory>

#include "olc/index_sprite.h"
#include "olc/sprite.h"

class CanvasStore {
 public:
  explicit CanvasStore(uint64_t keep_bytes) : keepBytes_(keep_bytes) {}

  // A canvas of that size; its pixels are whatever they were, as the drawing clears them.
  std::unique_ptr<olc::Sprite> Take(int32_t width, int32_t height) { return TakeKept(&kept_, width, height); }
  // The same for a canvas of indices; its palette and blank index are to be set.
  std::unique_ptr<olc::IndexSprite> TakeIndexed(int32_t width, int32_t height) {
    return TakeKept(&keptIndexed_, width, height);
  }

  // Keeps `canvas` for the next sheet when it is at most keep_bytes.
  void Return(std::unique_ptr<olc::Sprite> canvas) { Keep(&kept_, std::move(canvas)); }
  void Return(std::unique_ptr<olc::IndexSprite> canvas) { Keep(&keptIndexed_, std::move(canvas)); }

 private:
  static auto& PixelsOf(olc::Sprite& canvas) { return canvas.pColData; }
  static auto& PixelsOf(olc::IndexSprite& canvas) { return canvas.indices; }

  template <typename Image>
  static std::unique_ptr<Image> TakeKept(std::unique_ptr<Image>* kept, int32_t width, int32_t height) {
    const size_t pixels = size_t(width) * size_t(height);
    if (!*kept || PixelsOf(**kept).capacity() < pixels) {
      kept->reset();
      return std::make_unique<Image>(width, height);
    }
    std::unique_ptr<Image> canvas = std::move(*kept);
    canvas->width = width;
    canvas->height = height;
    PixelsOf(*canvas).resize(pixels);
    return canvas;
  }

  template <typename Image>
  void Keep(std::unique_ptr<Image>* kept, std::unique_ptr<Image> canvas) {
    if (canvas && PixelsOf(*canvas).capacity() * sizeof(PixelsOf(*canvas)[0]) <= keepBytes_) *kept = std::move(canvas);
  }

  uint64_t keepBytes_;
  std::unique_ptr<olc::Sprite> kept_;
  std::unique_ptr<olc::IndexSprite> keptIndexed_;
};

#endif  // TESSAROW_CANVAS_STORE_H
