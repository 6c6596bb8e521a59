// After the pass, with --preview: the sheets this run wrote, read back from their files one
// at a time (only while each is still the file the pass left there), each direction's frames playing in a loop, so that a wrong order shows at a
// glance. Left and right step through the sheets; Escape or closing the window ends it.
#ifndef TESSAROW_PASS_PREVIEW_H
#define TESSAROW_PASS_PREVIEW_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "olc/pixel_game_engine.h"
#include "olc/sprite.h"
#include "pass/run_config.h"


// Engine thread, once the pass is done: takes the outputs the pass wrote (each file once,
// in command-line order) and reads the first. False when there is none, which is said on
// standard error; true when frames should follow.
bool StartPreview(olc::PixelGameEngine& engine, std::vector<WrittenSheet> written);

// One frame of the preview, `elapsed` seconds after the last. False when it ends (Escape).
bool PlayPreview(olc::PixelGameEngine& engine, float elapsed);

// The drawing of one frame into the engine's screen: sheet `index` of `count`, named
// `name`, showing frame `frame` (counted on, wrapping around) of each direction's row of
// its first block, frames being frameWidth pixels wide. An empty sheet is said to be
// unreadable. The pixel mode and draw target are left as they were.
void DrawPreview(olc::PixelGameEngine& engine, const olc::Sprite& sheet, const std::string& name,
                 size_t index, size_t count, int64_t frame);

#endif  // TESSAROW_PASS_PREVIEW_H
