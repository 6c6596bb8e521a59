#include "codec/png_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "base/thread_pool.h"
#include "codec/png_format.h"
#include "codec/zlib_writer.h"

namespace {

constexpr size_t kPixelBytes = 4;
// Rows are filtered in pieces of about this size, small enough to stay in cache while the
// compressor reads them after the thread that filtered them.
constexpr size_t kPieceBytes = size_t(256) << 10;
// The pieces go round a ring of about this size, so that a large image never has a whole
// filtered copy.
constexpr size_t kRingBytes = size_t(4) << 20;
// Images from this size on are filtered on other threads too.
constexpr size_t kThreadedBytes = size_t(4) << 20;
// Filtering with SIMD runs faster than compressing, so two threads keep the compressor fed.
constexpr unsigned kMaxFilterThreads = 2;

// Signature, IHDR chunk, and the length and type of the IDAT chunk.
constexpr size_t kHeadBytes = sizeof kPngSignature + kChunkFrameBytes + kImageHeaderBytes + 8;
// The IDAT chunk's CRC, and the IEND chunk.
constexpr size_t kTailBytes = 4 + kChunkFrameBytes;

// Helpers only on cores no task holds, one of them left to the calling thread (or, when it
// is a task itself, to the threads outside the pool): when the sheets being written fill
// the cores, each is filtered where it is compressed, without threads taking turns.
unsigned FilterThreads(const PngWriterOptions& options, size_t bytes, size_t pieces) {
  unsigned threads = 0;
  if (options.filterThreads) {
    threads = *options.filterThreads;
  } else if (bytes >= kThreadedBytes) {
    const unsigned freeCores = ThreadPool::Shared().FreeCores();
    threads = std::min(kMaxFilterThreads, freeCores > 0 ? freeCores - 1 : 0);
  }
  return unsigned(std::min<size_t>(threads, pieces - 1));
}

// The rows, filtered piece by piece by whichever thread claims a piece first, which also
// sums up the piece's Adler-32 while its bytes are in cache. Piece p goes to slot p % slots
// of the ring, once the compressor has let go of the piece that was there. The ring starts
// with the last kZlibKeep bytes of its last slot's piece, so that after slot 0 the
// compressor still finds the bytes a match can reach back to.
class FilteredRows {
 public:
  FilteredRows(const uint8_t* rgba, size_t rowBytes, size_t height, FilterCode code)
      : rgba_(rgba),
        rowBytes_(rowBytes),
        height_(height),
        code_(code),
        rowsPerPiece_(std::max<size_t>(1, kPieceBytes / (rowBytes + 1))),
        pieceBytes_(rowsPerPiece_ * (rowBytes + 1)),
        pieces_((height + rowsPerPiece_ - 1) / rowsPerPiece_),
        // Two slots at least: the compressor lets go of a piece only once it has the next.
        slots_(std::min(pieces_, std::max<size_t>(2, kRingBytes / pieceBytes_))),
        // Not cleared: every byte read is written first.
        ring_(new uint8_t[kZlibKeep + slots_ * pieceBytes_ + kZlibSlack]),
        filtered_(new std::atomic<bool>[pieces_]()),
        adlers_(new uint32_t[pieces_]),
        zeroRow_(new uint8_t[rowBytes]()) {
    // Every piece but the last holds half of kPieceBytes or more: the compressor reaches
    // back from a piece into the one before only.
    static_assert(kPieceBytes / 2 >= kZlibKeep);
  }

  size_t pieces() const { return pieces_; }
  size_t StartOf(size_t piece) const { return std::min(height_, piece * rowsPerPiece_) * (rowBytes_ + 1); }
  size_t EndOf(size_t piece) const { return StartOf(piece + 1); }
  // Where the piece's first byte lies in the ring.
  uint8_t* SlotOf(size_t piece) const { return ring_.get() + kZlibKeep + piece % slots_ * pieceBytes_; }

  // The Adler-32 of all filtered rows, once every piece has been awaited.
  uint32_t Adler() const {
    uint32_t adler = adlers_[0];
    for (size_t piece = 1; piece < pieces_; ++piece)
      adler = Adler32Combine(adler, adlers_[piece], EndOf(piece) - StartOf(piece));
    return adler;
  }

  // Filters the next piece nobody has claimed, waiting for its slot; false when there is
  // none left.
  bool FilterNext() {
    const size_t piece = nextPiece_.fetch_add(1);
    if (piece >= pieces_) return false;
    for (size_t free = freedBefore_.load(std::memory_order_acquire); free + slots_ <= piece;
         free = freedBefore_.load(std::memory_order_acquire))
      freedBefore_.wait(free, std::memory_order_acquire);
    Filter(piece);
    return true;
  }

  // Returns once `piece` is filtered, filtering pieces itself while any are left whose
  // slots are free.
  void Await(size_t piece) {
    while (!filtered_[piece].load(std::memory_order_acquire)) {
      size_t next = nextPiece_.load();
      if (next < pieces_ && next < freedBefore_.load(std::memory_order_relaxed) + slots_) {
        if (nextPiece_.compare_exchange_weak(next, next + 1)) Filter(next);
      } else {
        filtered_[piece].wait(false, std::memory_order_acquire);
      }
    }
  }

  // The compressor is done with every piece before `piece`.
  void FreeBefore(size_t piece) {
    freedBefore_.store(piece, std::memory_order_release);
    freedBefore_.notify_all();
  }

 private:
  void Filter(size_t piece) {
    uint8_t* out = SlotOf(piece);
    for (size_t y = piece * rowsPerPiece_, end = std::min(height_, y + rowsPerPiece_); y < end;
         ++y, out += rowBytes_ + 1)
      FilterRow(rgba_ + y * rowBytes_, y ? rgba_ + (y - 1) * rowBytes_ : zeroRow_.get(), rowBytes_, out, code_);
    const size_t bytes = EndOf(piece) - StartOf(piece);
    adlers_[piece] = Adler32(SlotOf(piece), bytes);
    if (piece + 1 == pieces_) std::memset(SlotOf(piece) + bytes, 0, kZlibSlack);
    else if (piece % slots_ == slots_ - 1) std::memcpy(ring_.get(), SlotOf(piece) + bytes - kZlibKeep, kZlibKeep);
    filtered_[piece].store(true, std::memory_order_release);
    filtered_[piece].notify_all();
  }

  const uint8_t* rgba_;
  const size_t rowBytes_, height_;
  const FilterCode code_;
  const size_t rowsPerPiece_, pieceBytes_, pieces_, slots_;
  std::unique_ptr<uint8_t[]> ring_;
  std::unique_ptr<std::atomic<bool>[]> filtered_;
  std::unique_ptr<uint32_t[]> adlers_;
  std::unique_ptr<uint8_t[]> zeroRow_;
  std::atomic<size_t> nextPiece_{0};
  std::atomic<size_t> freedBefore_{0};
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
    std::unique_ptr<uint8_t[]> png(new uint8_t[kHeadBytes + ZlibBound(size) + kTailBytes]);
    FilteredRows rows(rgba, rowBytes, size_t(height), options.filterCode);
    ZlibWriter zlib(size, png.get() + kHeadBytes);

    const unsigned threads = FilterThreads(options, size, rows.pieces());
    const size_t last = rows.pieces() - 1;
    bool compressed;
    {
      // Without free threads the pieces get filtered here all the same.
      TaskGroup helpers;
      for (unsigned t = 0; t < threads; ++t)
        helpers.Run([&rows] {
          while (rows.FilterNext()) {
          }
        });
      for (size_t piece = 0; piece < last; ++piece) {
        rows.Await(piece);
        zlib.Compress(rows.SlotOf(piece), rows.StartOf(piece), rows.EndOf(piece));
        if (piece > 0) rows.FreeBefore(piece);
      }
      rows.Await(last);
      compressed = zlib.Finish(rows.SlotOf(last), rows.StartOf(last));
    }
    if (!compressed) {
      // Rows that do not compress are rare: they are filtered a second time rather than kept.
      std::unique_ptr<uint8_t[]> row(new uint8_t[rowBytes + 1]);
      const std::unique_ptr<uint8_t[]> zeroRow(new uint8_t[rowBytes]());
      for (size_t y = 0; y < size_t(height); ++y) {
        FilterRow(rgba + y * rowBytes, y ? rgba + (y - 1) * rowBytes : zeroRow.get(), rowBytes, row.get(),
                  options.filterCode);
        zlib.Store(row.get(), rowBytes + 1);
      }
    }
    const size_t zlibBytes = zlib.End(rows.Adler());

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
