// A sheet kept as palette indices, made ready to be reordered without widening it: one
// index stands for the blank pixel, which clearing writes and the output's blank lines hold.
#ifndef TESSAROW_INDEXED_SHEET_H
#define TESSAROW_INDEXED_SHEET_H

#include "olc/index_sprite.h"

// Gives `sheet` a blank index. Under the mask rule every index whose colour is not opaque,
// which the rule never draws, becomes that one index, and the blank is the only index left
// whose colour is not opaque; without it (every pixel drawn as it is) an index whose colour
// is blank serves, or one the sheet does not use. False, and `sheet` unchanged, when every index is
// used for an opaque colour: the sheet is then drawn widened to RGBA.
bool PrepareIndexedSheet(olc::IndexSprite* sheet, bool mask_rule);

#endif  // TESSAROW_INDEXED_SHEET_H
