// The engine's built-in font: 5 x 7 glyphs for the printable ASCII characters.
#ifndef OLC_FONT_H
#define OLC_FONT_H

#include <array>
#include <cstdint>

namespace olc {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Each character takes this much room, a column and a row of it empty.
constexpr int kGlyphAdvance = 6;
constexpr int kLineHeight = 8;

// The rows of `c`'s glyph from the top; in each, bit 4 is the leftmost column. A character
// outside ' ' .. '~' has the glyph of '?'.
const std::array<uint8_t, kGlyphHeight>& Glyph(char c);

}  // namespace olc

#endif  // OLC_FONT_H
