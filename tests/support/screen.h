// For tests of the window's pictures: an engine with the window's screen, never started,
// so there is no window, and its pixels can be read back.
#ifndef TESSAROW_TESTS_SCREEN_H
#define TESSAROW_TESTS_SCREEN_H

#include <cstdint>

#include "olc/pixel_game_engine.h"

namespace testing_support {

class Screen : public olc::PixelGameEngine {
 public:
  Screen() { Construct(256, 240, 4, 4); }
  olc::Pixel At(int32_t x, int32_t y) {
    SetDrawTarget(nullptr);
    return GetDrawTarget()->GetPixel(x, y);
  }
};

}  // namespace testing_support

#endif  // TESSAROW_TESTS_SCREEN_H
