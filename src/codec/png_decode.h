// A fast decoder for the PNG files sheets nearly always are: not interlaced, grey or palette
// of 1 to 8 bits, or 8-bit RGB, grey + alpha or RGBA. It inflates with libdeflate and never
// further than the image needs (and a little), and its pixels are exactly those of stb's
// PNG decoder, which reads every other file (and every file this one is unsure of).
#ifndef TESSAROW_PNG_DECODE_H
#define TESSAROW_PNG_DECODE_H

#include <cstddef>

#include "olc/index_sprite.h"
#include "olc/sprite.h"

// Decodes the PNG file held in `data` into `spr` as 8-bit RGBA when it is of a form above
// and stb reads it without complaint. False when the file is left alone, for stb to read or
// refuse, the sprite untouched: among others, a file whose data inflates to more than the
// image needs, which stb refuses (InflateLimit). REQUIRES: the file's chunks lie within
// it, up to IEND (PngChunksWithinFile).
bool DecodePlainPng(const unsigned char* data, size_t size, olc::Sprite* spr);

// DecodePlainPng for a grey or palette file, into one index a pixel: its sample's value.
// Each index's colour is the pixel DecodePlainPng makes of that sample (an index no sample
// of the file's depth can hold is the blank pixel), so the widened image is exactly its
// pixels; `blank` is the first index whose colour is the blank pixel, 0 when none is. False
// for every other file and wherever DecodePlainPng is, the sprite untouched. REQUIRES: as
// DecodePlainPng.
bool DecodePlainPngIndices(const unsigned char* data, size_t size, olc::IndexSprite* spr);

#endif  // TESSAROW_PNG_DECODE_H
