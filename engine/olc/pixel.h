// Basic value types of the engine: pixels, integer pairs and result codes.
#ifndef OLC_PIXEL_H
#define OLC_PIXEL_H

#include <cstdint>

namespace olc {

// Result code of loaders and start-up operations.
enum rcode { FAIL = 0, OK = 1, NO_FILE = -1 };

// Four 8-bit channels in memory order R, G, B, A; as a word R | G << 8 | B << 16 | A << 24.
struct Pixel {
  enum Mode {
    NORMAL,  // every drawn pixel is stored as it is
    MASK,    // only fully opaque pixels (alpha 255) are stored; others leave the target unchanged
    ALPHA,   // pixels are drawn over the target: straight alpha, the over operation
  };

  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;

  constexpr Pixel() = default;
  constexpr Pixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
      : r(red), g(green), b(blue), a(alpha) {}

  constexpr uint32_t word() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
  constexpr bool operator==(const Pixel&) const = default;
};
static_assert(sizeof(Pixel) == 4, "pixels are handed to codecs as packed RGBA bytes");

constexpr Pixel BLACK(0, 0, 0, 255);
constexpr Pixel WHITE(255, 255, 255, 255);
constexpr Pixel BLANK(0, 0, 0, 0);

struct vi2d {
  int32_t x = 0;
  int32_t y = 0;
  constexpr bool operator==(const vi2d&) const = default;
};

}  // namespace olc

#endif  // OLC_PIXEL_H
