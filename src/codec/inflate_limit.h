// Keeps stb's inflating of a PNG's image data within what the image's header needs. stb
// grows the buffer it inflates into by doubling for as long as the data goes on, and
// deflate expands up to 1032 times: a PNG of 2 MB announcing 16 x 64 pixels could take
// 2 GiB before stb looked at the result.
#ifndef TESSAROW_INFLATE_LIMIT_H
#define TESSAROW_INFLATE_LIMIT_H

#include <cstddef>
#include <cstdint>

// The bytes of filtered rows the PNG in `data` inflates to, from its header: a filter byte
// and the packed samples of each row, of each of the seven passes when it is interlaced.
// 0 when `data` holds no PNG header stb would take.
uint64_t PngInflatedBytes(const unsigned char* data, size_t size);

// While one lives, stb's decoding on this thread inflates the PNG in `data` no further
// than its header needs (PngInflatedBytes); stb is refused the room for more, and fails.
// Anything but a PNG is decoded as before.
class InflateLimit {
 public:
  InflateLimit(const unsigned char* data, size_t size);
  ~InflateLimit();
  InflateLimit(const InflateLimit&) = delete;
  InflateLimit& operator=(const InflateLimit&) = delete;

  // Whether stb asked for room past what the image needs, and so failed.
  bool Exceeded() const;
};

// stb's allocator, through which the limit holds (see stb_implementation.cpp). Fresh
// blocks are zeroed.
void* StbAllocate(size_t size);
void* StbReallocate(void* block, size_t old_size, size_t new_size);
void StbRelease(void* block);

#endif  // TESSAROW_INFLATE_LIMIT_H
