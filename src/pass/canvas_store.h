// One worker's canvas, kept from sheet to sheet while it is small: touching fresh memory
// costs more than filling it again.
#ifndef TESSAROW_CANVAS_STORE_H
#define TESSAROW_CANVAS_STORE_H

#include <cstdint>
#include <memory>

#include "olc/sprite.h"

class CanvasStore {
 public:
  explicit CanvasStore(uint64_t keep_bytes) : keepBytes_(keep_bytes) {}

  // A canvas of that size; its pixels are whatever they were, as the drawing clears them.
  std::unique_ptr<olc::Sprite> Take(int32_t width, int32_t height) {
    const size_t pixels = size_t(width) * size_t(height);
    if (!kept_ || kept_->pColData.capacity() < pixels) {
      kept_.reset();
      return std::make_unique<olc::Sprite>(width, height);
    }
    std::unique_ptr<olc::Sprite> canvas = std::move(kept_);
    canvas->width = width;
    canvas->height = height;
    canvas->pColData.resize(pixels);
    return canvas;
  }

  // Keeps `canvas` for the next sheet when it is at most keep_bytes.
  void Return(std::unique_ptr<olc::Sprite> canvas) {
    if (canvas && canvas->pColData.capacity() * sizeof(olc::Pixel) <= keepBytes_) kept_ = std::move(canvas);
  }

 private:
  uint64_t keepBytes_;
  std::unique_ptr<olc::Sprite> kept_;
};

#endif  // TESSAROW_CANVAS_STORE_H
