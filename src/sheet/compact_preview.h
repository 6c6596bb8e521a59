// What --compact would write for a sheet, worked out without drawing it: for the dry run.
#ifndef TESSAROW_COMPACT_PREVIEW_H
#define TESSAROW_COMPACT_PREVIEW_H

#include <string>

#include "codec/compact_png.h"
#include "olc/sprite.h"
#include "sheet/block_plan.h"

// The colour type and depth the compact writer would choose for `sheet` as the pass draws
// it (the block plan of `geometry`, with or without the mask rule and the tail), e.g.
// "4-bit palette", with an ICC profile of `profile` kept from its file.
std::string CompactFormatPreview(const olc::Sprite& sheet, ProfileSpace profile, const SheetGeometry& geometry,
                                 bool copy_alpha, bool keep_tail);

#endif  // TESSAROW_COMPACT_PREVIEW_H
