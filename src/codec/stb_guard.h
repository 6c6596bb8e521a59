// Checks of image files that stb_image's decoders cannot be trusted with: files on which
// the decoder writes out of bounds or does arithmetic whose result is undefined. Each check
// reads the file the way that decoder reads it, and a file that fails must not reach it.
#ifndef TESSAROW_STB_GUARD_H
#define TESSAROW_STB_GUARD_H

#include <cstddef>

// Whether `data` starts the way stb recognises a JPEG: 0xFF bytes, then the SOI marker.
bool LooksLikeJpeg(const unsigned char* data, size_t size);

// False when a Huffman table of the JPEG declares more than 256 codes (stb copies such a
// table into arrays of 256 entries without checking) or a scan uses a Huffman table that
// was never defined (stb decodes with whatever its memory held, reading out of bounds).
// Walks every marker segment stb could read, including those between progressive scans.
bool JpegTablesSound(const unsigned char* data, size_t size);

// False when a number in the header of a binary PNM (P5, P6) does not fit in an int: stb
// reads it into one without checking for overflow.
bool PnmNumbersFit(const unsigned char* data, size_t size);

// False when a chunk of a PNG before its IEND runs past the end of the file, or the file
// ends before IEND. stb refuses such a file too, but only after it has allocated what an
// IDAT's length field claims (up to 2 GiB) to read the data into. The chunks are walked as
// stb walks them: length, type, that many bytes, CRC.
bool PngChunksWithinFile(const unsigned char* data, size_t size);

#endif  // TESSAROW_STB_GUARD_H
