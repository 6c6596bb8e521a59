// Pieces the window's pictures share: colours, fitting an image into a box, names that fit.
#ifndef TESSAROW_VIEW_LAYOUT_H
#define TESSAROW_VIEW_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "olc/pixel.h"
#include "olc/pixel_game_engine.h"

constexpr olc::Pixel kViewBackground(24, 24, 32);
constexpr olc::Pixel kViewText(230, 230, 230);
constexpr olc::Pixel kViewBar(90, 200, 110);
// The part of the progress bar for the sheets that failed.
constexpr olc::Pixel kViewFailedBar(220, 70, 60);
// The two greys of the checkerboard that transparent pixels show: light enough that black
// hair and outlines stand out on it.
constexpr olc::Pixel kCheckLight(184, 184, 184);
constexpr olc::Pixel kCheckDark(148, 148, 148);

// Space between the pictures' contents and the screen's edges.
constexpr int32_t kViewMargin = 4;

// The size `size` takes scaled to fit inside `room` with its proportions kept: the largest
// whole multiple when it fits once, otherwise shrunk to touch two sides (never below 1 x 1).
// 0 x 0 for an empty size.
olc::vi2d FitInside(olc::vi2d size, olc::vi2d room);

// `name` when it has at most `width` characters; otherwise "..." and its last characters,
// `width` in all.
std::string NameThatFits(const std::string& name, size_t width);

// The top line of a picture: `name`, cut from the left to fit, and `counter` at the right.
void DrawTitleLine(olc::PixelGameEngine& engine, const std::string& name, const std::string& counter);

// Fills the rectangle with the checkerboard, squares of 4 pixels counted from `pos`.
void DrawCheckerboard(olc::PixelGameEngine& engine, olc::vi2d pos, olc::vi2d size);

#endif  // TESSAROW_VIEW_LAYOUT_H
