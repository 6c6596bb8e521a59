#include "codec/inflate_limit.h"

#include <cstdlib>
#include <cstring>

#include "codec/stb_reader.h"

namespace {

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  unsigned depth = 0;    // bits a sample
  unsigned samples = 0;  // a pixel, as stored: a palette index is one
  bool interlaced = false;
};

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return uint32_t(name[0]) << 24 | uint32_t(name[1]) << 16 | uint32_t(name[2]) << 8 | uint32_t(name[3]);
}

// The IHDR as stb reads it: the first chunk, after any CgBI chunks of an iPhone PNG. False
// for what stb refuses anyway.
bool ReadPngHeader(const unsigned char* data, size_t size, PngHeader* header) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;
  StbReader in(data + sizeof kSignature, size - sizeof kSignature);
  uint32_t length = in.Be32();
  uint32_t type = in.Be32();
  while (type == ChunkType("CgBI") && !in.AtEnd()) {
    in.Skip(length);
    in.Be32();  // CRC
    length = in.Be32();
    type = in.Be32();
  }
  if (type != ChunkType("IHDR") || length != 13 || in.Position() + 13 > size - sizeof kSignature) return false;
  header->width = in.Be32();
  header->height = in.Be32();
  header->depth = in.Byte();
  const unsigned colour = in.Byte();
  in.Byte();  // compression
  in.Byte();  // filter
  const unsigned interlace = in.Byte();
  if (header->width == 0 || header->height == 0 || interlace > 1) return false;
  if (header->depth != 1 && header->depth != 2 && header->depth != 4 && header->depth != 8 && header->depth != 16)
    return false;
  if (colour == 3) header->samples = 1;
  else if (colour <= 6 && !(colour & 1)) header->samples = (colour & 2 ? 3 : 1) + (colour & 4 ? 1 : 0);
  else return false;
  header->interlaced = interlace == 1;
  return true;
}

// Filtered rows of `width` x `height` pixels: a filter byte, then the packed samples.
uint64_t RowBytes(const PngHeader& h, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return 0;
  return ((h.samples * width * h.depth + 7) / 8 + 1) * height;
}

uint64_t InflatedBytes(const PngHeader& h) {
  if (!h.interlaced) return RowBytes(h, h.width, h.height);
  // Adam7: each pass takes every x_step-th pixel from x_start of every y_step-th row.
  static const unsigned kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static const unsigned kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  uint64_t bytes = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const uint64_t w = (uint64_t(h.width) + kStep[pass][0] - 1 - kStart[pass][0]) / kStep[pass][0];
    const uint64_t ht = (uint64_t(h.height) + kStep[pass][1] - 1 - kStart[pass][1]) / kStep[pass][1];
    bytes += RowBytes(h, h.width > kStart[pass][0] ? w : 0, h.height > kStart[pass][1] ? ht : 0);
  }
  return bytes;
}

// stb's first guess at the inflated size, which it allocates before inflating: the samples
// of a row rounded up to bytes for each channel apart, with the filter bytes. Reckoned in
// the types stb uses, wrapping and all, so that it is the very size stb asks for.
size_t StbFirstGuess(const PngHeader& h) {
  const uint32_t rowBytes = (h.width * h.depth + 7) / 8;
  const uint32_t guess = rowBytes * h.height * h.samples + h.height;
  return size_t(int(guess));
}

// The limit in force on this thread. stb allocates the buffer it inflates into at its
// first guess, then grows it by reallocating; nothing else of a PNG's decoding, before
// the buffer, is allocated (rather than reallocated) by stb.
struct ThreadLimit {
  bool active = false;
  uint64_t need = 0;
  size_t firstGuess = 0;
  void* inflated = nullptr;  // the buffer, once allocated
  bool inflatedSeen = false;
  bool exceeded = false;
};

thread_local ThreadLimit current;

}  // namespace

uint64_t PngInflatedBytes(const unsigned char* data, size_t size) {
  PngHeader header;
  return ReadPngHeader(data, size, &header) ? InflatedBytes(header) : 0;
}

InflateLimit::InflateLimit(const unsigned char* data, size_t size) {
  current = ThreadLimit();
  PngHeader header;
  if (!ReadPngHeader(data, size, &header)) return;
  current.active = true;
  current.need = InflatedBytes(header);
  current.firstGuess = StbFirstGuess(header);
}

InflateLimit::~InflateLimit() { current = ThreadLimit(); }

bool InflateLimit::Exceeded() const { return current.exceeded; }

void* StbAllocate(size_t size) {
  void* block = std::calloc(1, size);
  if (current.active && !current.inflatedSeen && size == current.firstGuess && block) {
    current.inflated = block;
    current.inflatedSeen = true;
  }
  return block;
}

void* StbReallocate(void* block, size_t old_size, size_t new_size) {
  const bool inflated = block && block == current.inflated;
  // Room for all the image needs is there already: whatever follows is not the image's.
  // An interlaced image needs a little more than stb's first guess, which stb doubles.
  if (inflated && old_size >= current.need && new_size > old_size) {
    current.exceeded = true;
    return nullptr;
  }
  void* grown = std::realloc(block, new_size);
  if (inflated && grown) current.inflated = grown;
  return grown;
}

void StbRelease(void* block) {
  if (block && block == current.inflated) current.inflated = nullptr;
  std::free(block);
}
