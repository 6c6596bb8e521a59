// What the window shows while the pass runs: the sheet just drawn (its first block, scaled
// to fit, its rows labelled N, E, S, W), the sheet's name, and a bar of the sheets done.
#ifndef TESSAROW_PASS_VIEW_H
#define TESSAROW_PASS_VIEW_H

#include <cstddef>
#include <string>

#include "olc/pixel_game_engine.h"
#include "olc/sprite.h"

// Shows `canvas`, just drawn from `sheet_file`, in the window; `done` of `total` sheets are
// drawn, this one included. Call it on the engine's thread after a sheet is drawn. Without
// a window it does nothing at all. It draws at most 30 times a second, and always for the
// last sheet; calls in between are passed over. When the window has gone (closed, or its
// display lost), the first call after says so on a terminal, once.
void ShowPassView(olc::PixelGameEngine& engine, const olc::Sprite& canvas,
                  const std::string& sheet_file, size_t done, size_t total);

// The drawing itself, into the engine's screen, a block being four rows of frameHeight
// pixels; the pixel mode and the draw target are left as they were.
void DrawPassView(olc::PixelGameEngine& engine, const olc::Sprite& canvas,
                  const std::string& sheet_file, size_t done, size_t total);

#endif  // TESSAROW_PASS_VIEW_H
