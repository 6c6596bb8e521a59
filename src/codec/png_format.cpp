/*
 * Lays out PNG words, headers and chunks as bytes; the pointer-based writers return the position
 * after their output, so calls can be chained.
 */
#include "codec/png_format.h"

#include <libdeflate.h>

#include <cstring>

uint32_t ReadBigEndian(const unsigned char* at) {
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

unsigned char* PutBigEndian(unsigned char* at, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) *at++ = uint8_t(value >> shift);
  return at;
}

std::array<unsigned char, kImageHeaderBytes> ImageHeader(uint32_t width, uint32_t height, int bitDepth,
                                                         int colourType) {
  // Zeroed because bytes 10 to 12 are not set below: compression, filter method and interlacing
  // stay 0.
  std::array<unsigned char, kImageHeaderBytes> header{};
  PutBigEndian(PutBigEndian(header.data(), width), height);
  header[8] = uint8_t(bitDepth);
  header[9] = uint8_t(colourType);
  return header;
}

unsigned char* PutChunk(unsigned char* at, const char* type, const unsigned char* data, size_t size) {
  unsigned char* typed = PutBigEndian(at, uint32_t(size));
  std::memcpy(typed, type, 4);
  // Data already in place must not go through memcpy, whose ranges may not overlap.
  if (size > 0 && data != typed + 4) std::memcpy(typed + 4, data, size);
  // Computed last, since it reads the type and data just written, but not the length.
  return PutBigEndian(typed + 4 + size, uint32_t(libdeflate_crc32(0, typed, size + 4)));
}

void AppendChunk(std::vector<unsigned char>* png, const char* type, const unsigned char* data, size_t size) {
  const size_t at = png->size();
  // May reallocate, so `data` must not point into `png`.
  png->resize(at + size + kChunkFrameBytes);
  PutChunk(png->data() + at, type, data, size);
}
