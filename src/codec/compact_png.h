// Writing an RGBA image as the smallest PNG we can make of it, without changing a pixel.
//
// Pixels are 4 bytes each, R, G, B, A, row-major from the top row, rows packed without
// gaps. The colour type and bit depth are the smallest the pixels allow (palette, grey,
// grey + alpha, RGB, RGBA; 1, 2, 4 or 8 bits, never 16), the filters are chosen by trying
// whole-image strategies, and the data is deflated with libdeflate (its strongest level where
// that is cheap, a fast lazy level on whole sheets).
// Any decoder that widens to 8-bit RGBA gives back exactly the pixels given.
#ifndef TESSAROW_COMPACT_PNG_H
#define TESSAROW_COMPACT_PNG_H

#include <cstdint>
#include <vector>

#include "codec/colour_census.h"
#include "olc/index_sprite.h"

// Ancillary chunks to write between IHDR and the image data, complete (length, type, data,
// CRC) and back to back, as png_chunks reads them from a file; `profile` says what an iCCP
// among them describes.
struct PngChunks {
  std::vector<unsigned char> bytes;
  ProfileSpace profile = ProfileSpace::kNone;
};

// The smallest PNG of the image with `chunks` after its header. Where `profile` in them
// does not fit the pixels (a grey profile on coloured pixels), the iCCP chunk is left out.
// `threads` is how many threads one large image may use for its trials. Throws
// std::bad_alloc when memory runs out; empty when the image cannot be a PNG (0 x 0).
std::vector<unsigned char> EncodeCompactPng(const unsigned char* rgba, uint32_t width, uint32_t height,
                                            const PngChunks& chunks = {}, unsigned threads = 3);

// EncodeCompactPng of image.Widened(), the same bytes. Where the palette's colours make a
// palette or grey file of a large image, its indices are packed through a table of what
// each stands for, without widening them to RGBA.
std::vector<unsigned char> EncodeCompactPng(const olc::IndexSprite& image, const PngChunks& chunks = {},
                                            unsigned threads = 3);

// The version of libdeflate the compact writer was built with, e.g. "1.14".
const char* DeflateVersion();

#endif  // TESSAROW_COMPACT_PNG_H
