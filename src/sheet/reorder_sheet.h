// The reorder itself: a sheet's blocks redrawn with their lines in the target order, through
// the engine's drawing calls alone.
#ifndef TESSAROW_REORDER_SHEET_H
#define TESSAROW_REORDER_SHEET_H

#include "olc/index_sprite.h"
#include "olc/pixel_game_engine.h"
#include "olc/sprite.h"
#include "sheet/layout_plan.h"
#include "sheet/sheet_geometry.h"

// Draws into `canvas`, which has the sheet's size, the sheet's blocks of `geometry` with
// their lines in the target order (N, E, S, W unless --to) under `engine`'s pixel mode, and
// with `keep_tail` the lines after them where they were; every other pixel becomes blank.
// Uses the engine's draw target, so call it on one thread at a time.
void ReorderSheet(olc::PixelGameEngine& engine, const olc::Sprite& sheet, olc::Sprite* canvas,
                  const SheetGeometry& geometry, bool keep_tail);
// The same for a sheet of palette indices, onto a canvas of its palette, with the engine's
// index drawing.
void ReorderSheet(olc::PixelGameEngine& engine, const olc::IndexSprite& sheet, olc::IndexSprite* canvas,
                  const SheetGeometry& geometry, bool keep_tail);

// Draws into `canvas`, of the plan's size, the copies of `plan` under `engine`'s pixel mode,
// onto blank. Uses the draw target, as ReorderSheet() does.
void DrawLayout(olc::PixelGameEngine& engine, const olc::Sprite& sheet, olc::Sprite* canvas, const LayoutPlan& plan);
void DrawLayout(olc::PixelGameEngine& engine, const olc::IndexSprite& sheet, olc::IndexSprite* canvas,
                const LayoutPlan& plan);

#endif  // TESSAROW_REORDER_SHEET_H
