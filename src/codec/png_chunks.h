// The chunks of a PNG file that say how its colours and pixel size are meant (sRGB, gAMA,
// cHRM, iCCP, pHYs), read so that a rewritten image can carry them over.
#ifndef TESSAROW_PNG_CHUNKS_H
#define TESSAROW_PNG_CHUNKS_H

#include <cstddef>

#include "codec/compact_png.h"

// The largest iCCP chunk carried over, and the largest profile it may unpack to. Real
// profiles are a few kilobytes; a bigger one is dropped rather than trusted.
constexpr size_t kMaxProfileChunkBytes = size_t(1) << 20;
constexpr size_t kMaxProfileBytes = size_t(4) << 20;

// The colour chunks of the PNG file held in `file`, in file order, each exactly as the file
// has it. Only well-formed ones count: a sound length and CRC, the size and values the
// chunk type requires, in the place PNG allows (before PLTE and IDAT; pHYs before IDAT),
// the first of each type; an iCCP only when its profile unpacks within the bound to a
// grey or RGB profile of the size it declares. Nothing for a file that is not PNG.
PngChunks ReadColourChunks(const unsigned char* file, size_t size);

#endif  // TESSAROW_PNG_CHUNKS_H
