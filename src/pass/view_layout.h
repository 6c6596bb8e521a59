// Pieces the window's pictures share: colours, fitting an image into a box, names that fit.
#ifndef TESSAROW_VIEW_LAYOUT_H
#define TESSAROW_VIEW_LAYOUT_H

#include <cstddef>
#include <string>

#include "olc/pixel.h"
#include "olc/pixel_game_engine.h"

constexpr olc::Pixel kViewBackground(24, 24, 32);
constexpr olc::Pixel kViewText(230, 230, 230);
constexpr olc::Pixel kViewBar(90, 200, 110);
// The two greys of the checkerboard that transparent pixels show.
constexpr olc::Pixel kCheckLight(112, 112, 112);
constexpr olc::Pixel kCheckDark(80, 80, 80);

// The direction letters in the order of the rows of a reordered block.
constexpr const char* kRowLetters = "NESW";

// The size `size` takes scaled to fit inside `room` with its proportions kept: the largest
// whole multiple when it fits once, otherwise shrunk to touch two sides (never below 1 x 1).
// 0 x 0 for an empty size.
olc::vi2d FitInside(olc::vi2d size, olc::vi2d room);

// `name` when it has at most `width` characters; otherwise "..." and its last characters,
// `width` in all.
std::string NameThatFits(const std::string& name, size_t width);

// Fills the rectangle with the checkerboard, squares of 4 pixels counted from `pos`.
void DrawCheckerboard(olc::PixelGameEngine& engine, olc::vi2d pos, olc::vi2d size);

#endif  // TESSAROW_VIEW_LAYOUT_H
