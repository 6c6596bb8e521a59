// The zlib stream stb_image_write's PNG writer makes at its default compression level 8,
// bit for bit: one deflate block of fixed Huffman codes, matches found through a 3-byte hash
// into 16,384 buckets of at most 16 earlier positions (the older half dropped when one is
// full), the longest match kept (the latest on a tie), dropped for a literal when the next
// byte starts a longer one; stored blocks instead when that comes out larger.
//
// The data may arrive in pieces and need not stay whole: Compress() goes as far as the bytes
// ready allow, reading them through a window that need only hold the latest kZlibKeep
// bytes before them; Finish() ends the stream once they all are. Should stored blocks come
// out smaller, Store() is given all of the data again; End() then closes the stream with
// the data's Adler-32, which the threads that made the pieces can sum up.
#ifndef TESSAROW_ZLIB_WRITER_H
#define TESSAROW_ZLIB_WRITER_H

#include <cstddef>
#include <cstdint>
#include <memory>

// Bytes after the data that must be readable (their value does not matter): matches are
// compared eight bytes at a time.
constexpr size_t kZlibSlack = 8;
// Bytes before a call's `ready` that the window of the next call must still hold: the
// furthest a match reaches back, from the furthest back a call can stop.
constexpr size_t kZlibKeep = 32767 + 1 + 258 + kZlibSlack;

// The most bytes the stream of `size` bytes of data can take.
size_t ZlibBound(size_t size);

// The Adler-32 checksum of `size` bytes, and that of two pieces' bytes one after the other
// from theirs and the second one's length.
uint32_t Adler32(const uint8_t* data, size_t size);
uint32_t Adler32Combine(uint32_t first, uint32_t second, size_t secondSize);

class ZlibWriter {
 public:
  // The stream of `size` bytes of data (less than 2 GiB), into `out`, which has room for
  // ZlibBound(size) bytes.
  ZlibWriter(size_t size, uint8_t* out);
  ZlibWriter(const ZlibWriter&) = delete;
  ZlibWriter& operator=(const ZlibWriter&) = delete;

  // Compresses as far as the data up to position `ready` allows. The data's byte at position
  // `start` is at `window`, and the window holds the bytes from kZlibKeep before the
  // previous call's `ready` up to this one's, and kZlibSlack more at the end of the data.
  void Compress(const uint8_t* window, size_t start, size_t ready);
  // Compresses the rest, all of the data being in the window, and ends the block. False when
  // stored blocks would be smaller: then Store() must be given all of the data, in order.
  bool Finish(const uint8_t* window, size_t start);
  void Store(const uint8_t* bytes, size_t count);
  // Puts the data's Adler32() after the blocks and returns the stream's length.
  size_t End(uint32_t adler);

 private:
  void Run(const uint8_t* window, uint32_t start, uint32_t end);
  void PutBits(uint64_t bits, unsigned count);
  void PutLiteral(uint8_t byte);
  void FlushBits();

  uint32_t size_;
  uint8_t* out_;
  uint8_t* next_;
  uint32_t pos_ = 0;
  uint32_t stored_ = 0;
  uint64_t bitBuffer_ = 0;
  unsigned bitCount_ = 0;
  std::unique_ptr<uint32_t[]> buckets_;
  std::unique_ptr<uint8_t[]> bucketSizes_;
};

#endif  // TESSAROW_ZLIB_WRITER_H
