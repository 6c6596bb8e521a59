// The parts of the PNG file format both PNG writers and the chunk reader share: the
// signature, big-endian words, the image header and chunk framing.
#ifndef TESSAROW_PNG_FORMAT_H
#define TESSAROW_PNG_FORMAT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk's length, type and CRC around its data.
constexpr size_t kChunkFrameBytes = 12;
constexpr size_t kImageHeaderBytes = 13;

uint32_t ReadBigEndian(const unsigned char* at);
// Writes `value` in four bytes at `at`; returns the byte after them.
unsigned char* PutBigEndian(unsigned char* at, uint32_t value);

// The data of an IHDR chunk: deflate, adaptive filters, not interlaced.
std::array<unsigned char, kImageHeaderBytes> ImageHeader(uint32_t width, uint32_t height, int bitDepth, int colourType);

// Writes the chunk (length, `type`, `size` bytes of data, CRC-32 of type and data) at `at`
// and returns the byte after it. `data` may already be in place at `at` + 8.
// REQUIRES: `at` has room for size + kChunkFrameBytes bytes.
unsigned char* PutChunk(unsigned char* at, const char* type, const unsigned char* data, size_t size);
void AppendChunk(std::vector<unsigned char>* png, const char* type, const unsigned char* data, size_t size);

#endif  // TESSAROW_PNG_FORMAT_H
