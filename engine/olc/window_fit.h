// Where the window goes on a screen smaller than it, and where its picture goes inside it.
#ifndef OLC_WINDOW_FIT_H
#define OLC_WINDOW_FIT_H

#include "olc/pixel.h"

namespace olc {

struct PixelRect {
  vi2d pos;
  vi2d size;
  constexpr bool operator==(const PixelRect&) const = default;
};

// The window of `wanted` pixels placed in the work area `area`, centred: at its size where
// it fits, else at the largest size that fits with its proportions kept, so that all of it
// is on screen. An empty area leaves the size as wanted. REQUIRES: wanted is at least 1 x 1.
PixelRect PlaceWindow(vi2d wanted, PixelRect area);

// The part of a window of `window` pixels that a picture of `picture` pixels fills: scaled
// to fit with its proportions kept and centred, the rest left as bars. Empty when either is.
PixelRect FitPicture(vi2d picture, vi2d window);

}  // namespace olc

#endif  // OLC_WINDOW_FIT_H
