#include "codec/png_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "base/thread_pool.h"
#include "codec/png_format.h"
#include "codec/zlib_writer.h"

namespace {

constexpr size_t kPixelBytes = 4;
// Rows are filtered in pieces of about this size, small enough to stay in cache while the
// compressor reads them after the thread that filtered them.
constexpr size_t kPieceBytes = size_t(256) << 10;
// Images from this size on are filtered on other threads too.
constexpr size_t kThreadedBytes = size_t(4) << 20;
// Filtering with SIMD runs faster than compressing, so two threads keep the compressor fed.
constexpr unsigned kMaxFilterThreads = 2;

// Signature, IHDR chunk, and the length and type of the IDAT chunk.
constexpr size_t kHeadBytes = sizeof kPngSignature + kChunkFrameBytes + kImageHeaderBytes + 8;
// The IDAT chunk's CRC, and the IEND chunk.
constexpr size_t kTailBytes = 4 + kChunkFrameBytes;

// Asks for huge pages under a large buffer: first touching fresh memory one small page at a
// time costs more than filtering into it.
void AdviseHugePages(uint8_t* buffer, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  if (bytes < 2 * kHugePage) return;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(buffer + bytes) & ~(kHugePage - 1);
  // Only a hint: where huge pages cannot be had, small ones serve.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)bytes;
#endif
}

unsigned FilterThreads(const PngWriterOptions& options, size_t bytes, size_t pieces) {
  unsigned threads = 0;
  if (options.filterThreads) threads = *options.filterThreads;
  else if (bytes >= kThreadedBytes)
    threads = std::min(kMaxFilterThreads, std::max(std::thread::hardware_concurrency(), 1u) - 1);
  return unsigned(std::min<size_t>(threads, pieces - 1));
}

// The rows, filtered piece by piece by whichever thread claims a piece first, which also
// sums up the piece's Adler-32 while its bytes are in cache.
class FilteredRows {
 public:
  FilteredRows(const uint8_t* rgba, size_t rowBytes, size_t height, FilterCode code, uint8_t* out)
      : rgba_(rgba),
        rowBytes_(rowBytes),
        height_(height),
        code_(code),
        out_(out),
        rowsPerPiece_(std::max<size_t>(1, kPieceBytes / (rowBytes + 1))),
        pieces_((height + rowsPerPiece_ - 1) / rowsPerPiece_),
        filtered_(new std::atomic<bool>[pieces_]()),
        adlers_(new uint32_t[pieces_]),
        zeroRow_(new uint8_t[rowBytes]()) {}

  size_t pieces() const { return pieces_; }
  // Bytes of filtered data up to the end of piece `piece`.
  size_t EndOf(size_t piece) const { return std::min(height_, (piece + 1) * rowsPerPiece_) * (rowBytes_ + 1); }

  // The Adler-32 of all filtered rows, once every piece has been awaited.
  uint32_t Adler() const {
    uint32_t adler = adlers_[0];
    for (size_t piece = 1; piece < pieces_; ++piece)
      adler = Adler32Combine(adler, adlers_[piece], EndOf(piece) - EndOf(piece - 1));
    return adler;
  }

  // Filters the next piece nobody has claimed; false when there is none left.
  bool FilterNext() {
    const size_t piece = nextPiece_.fetch_add(1);
    if (piece >= pieces_) return false;
    for (size_t y = piece * rowsPerPiece_, end = std::min(height_, y + rowsPerPiece_); y < end; ++y)
      FilterRow(rgba_ + y * rowBytes_, y ? rgba_ + (y - 1) * rowBytes_ : zeroRow_.get(), rowBytes_,
                out_ + y * (rowBytes_ + 1), code_);
    const size_t start = piece ? EndOf(piece - 1) : 0;
    adlers_[piece] = Adler32(out_ + start, EndOf(piece) - start);
    filtered_[piece].store(true, std::memory_order_release);
    filtered_[piece].notify_all();
    return true;
  }

  // Returns once `piece` is filtered, filtering pieces itself while any are left.
  void Await(size_t piece) {
    while (!filtered_[piece].load(std::memory_order_acquire))
      if (!FilterNext()) filtered_[piece].wait(false, std::memory_order_acquire);
  }

 private:
  const uint8_t* rgba_;
  const size_t rowBytes_, height_;
  const FilterCode code_;
  uint8_t* out_;
  const size_t rowsPerPiece_, pieces_;
  std::unique_ptr<std::atomic<bool>[]> filtered_;
  std::unique_ptr<uint32_t[]> adlers_;
  std::unique_ptr<uint8_t[]> zeroRow_;
  std::atomic<size_t> nextPiece_{0};
};

}  // namespace

std::vector<unsigned char> EncodeRgbaPng(const unsigned char* rgba, int width, int height,
                                         const PngWriterOptions& options) {
  if (width < 1 || height < 1) return {};
  const size_t rowBytes = size_t(width) * kPixelBytes;
  // stb counts the filtered bytes in an int.
  if (uint64_t(rowBytes + 1) * uint64_t(height) > uint64_t(INT32_MAX)) return {};
  const size_t size = (rowBytes + 1) * size_t(height);
  try {
    // Neither buffer is cleared: every byte read is written first, and large blocks come
    // from the system untouched.
    std::unique_ptr<uint8_t[]> filtered(new uint8_t[size + kZlibSlack]);
    AdviseHugePages(filtered.get(), size);
    std::memset(filtered.get() + size, 0, kZlibSlack);
    std::unique_ptr<uint8_t[]> png(new uint8_t[kHeadBytes + ZlibBound(size) + kTailBytes]);
    FilteredRows rows(rgba, rowBytes, size_t(height), options.filterCode, filtered.get());
    ZlibWriter zlib(filtered.get(), size, png.get() + kHeadBytes);

    const unsigned threads = FilterThreads(options, size, rows.pieces());
    {
      // Without free threads the pieces get filtered here all the same.
      TaskGroup helpers;
      for (unsigned t = 0; t < threads; ++t)
        helpers.Run([&rows] {
          while (rows.FilterNext()) {
          }
        });
      for (size_t piece = 0; piece + 1 < rows.pieces(); ++piece) {
        rows.Await(piece);
        zlib.Compress(rows.EndOf(piece));
      }
      rows.Await(rows.pieces() - 1);
    }
    const size_t zlibBytes = zlib.Finish(rows.Adler());

    uint8_t* p = png.get();
    std::memcpy(p, kPngSignature, sizeof kPngSignature);
    const auto header = ImageHeader(uint32_t(width), uint32_t(height), 8, 6);  // 8 bits, RGBA
    p = PutChunk(p + sizeof kPngSignature, "IHDR", header.data(), header.size());
    p = PutChunk(p, "IDAT", p + 8, zlibBytes);  // the zlib stream is in place
    p = PutChunk(p, "IEND", nullptr, 0);
    return std::vector<unsigned char>(png.get(), p);
  } catch (const std::bad_alloc&) {
    return {};
  }
}
