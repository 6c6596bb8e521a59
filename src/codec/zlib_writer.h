// The zlib stream stb_image_write's PNG writer makes at its default compression level 8,
// bit for bit: one deflate block of fixed Huffman codes, matches found through a 3-byte hash
// into 16,384 buckets of at most 16 earlier positions (the older half dropped when one is
// full), the longest match kept (the latest on a tie), dropped for a literal when the next
// byte starts a longer one; stored blocks instead when that comes out larger.
//
// The data may arrive in pieces (rows filtered on other threads): Compress() goes as far as
// the bytes ready allow, Finish() ends the stream once they all are, with the data's
// Adler-32, which the threads that made the pieces can sum up.
#ifndef TESSAROW_ZLIB_WRITER_H
#define TESSAROW_ZLIB_WRITER_H

#include <cstddef>
#include <cstdint>
#include <memory>

// Bytes after the data that must be readable (their value does not matter): matches are
// compared eight bytes at a time.
constexpr size_t kZlibSlack = 8;

// The most bytes the stream of `size` bytes of data can take.
size_t ZlibBound(size_t size);

// The Adler-32 checksum of `size` bytes, and that of two pieces' bytes one after the other
// from theirs and the second one's length.
uint32_t Adler32(const uint8_t* data, size_t size);
uint32_t Adler32Combine(uint32_t first, uint32_t second, size_t secondSize);

class ZlibWriter {
 public:
  // `data` holds `size` bytes (less than 2 GiB) and kZlibSlack more; `out` has room for
  // ZlibBound(size) bytes. Neither is copied.
  ZlibWriter(const uint8_t* data, size_t size, uint8_t* out);
  ZlibWriter(const ZlibWriter&) = delete;
  ZlibWriter& operator=(const ZlibWriter&) = delete;

  // Compresses as far as the first `ready` bytes of the data allow.
  void Compress(size_t ready);
  // Compresses the rest, all of the data being ready, and returns the stream's length.
  // `adler` is the data's Adler32().
  size_t Finish(uint32_t adler);

 private:
  void Run(uint32_t end);
  void PutBits(uint64_t bits, unsigned count);
  void PutLiteral(uint8_t byte);
  void FlushBits();

  const uint8_t* data_;
  uint32_t size_;
  uint8_t* out_;
  uint8_t* next_;
  uint32_t pos_ = 0;
  uint64_t bitBuffer_ = 0;
  unsigned bitCount_ = 0;
  std::unique_ptr<uint32_t[]> buckets_;
  std::unique_ptr<uint8_t[]> bucketSizes_;
};

#endif  // TESSAROW_ZLIB_WRITER_H
