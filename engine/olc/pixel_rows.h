// The inner loops of the engine's clears and partial draws: runs of pixels filled, or
// copied under the mask rule (a pixel counts only if its alpha is 255).
#ifndef OLC_PIXEL_ROWS_H
#define OLC_PIXEL_ROWS_H

#include <cstddef>

#include "olc/pixel.h"

namespace olc {

enum class RowCode {
  kSimd,      // SSE2 where the compiler targets it (every x86-64 build), else the portable code
  kPortable,  // plain C++, one pixel at a time
};

// What RowCode::kSimd is in this build: "SSE2" or "portable".
const char* SimdRowsName();

// Every one of the `count` pixels at `to` becomes `p`.
void FillPixels(Pixel* to, size_t count, Pixel p, RowCode code = RowCode::kSimd);

// Each of the `count` pixels at `from` whose alpha is 255 is stored at `to`; the others
// leave `to` as it was. `to` and `from` do not overlap.
void MaskPixels(Pixel* to, const Pixel* from, size_t count, RowCode code = RowCode::kSimd);

// As MaskPixels() onto pixels that were blank: `to` gets the pixel where its alpha is 255
// and the blank pixel elsewhere, whatever `to` held.
void MaskPixelsOntoBlank(Pixel* to, const Pixel* from, size_t count, RowCode code = RowCode::kSimd);

}  // namespace olc

#endif  // OLC_PIXEL_ROWS_H
