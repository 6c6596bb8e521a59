#include "codec/zlib_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kBuckets = 16384;
// A bucket holds this many positions; when full, the older half is dropped.
constexpr unsigned kBucketCapacity = 16;
constexpr unsigned kKeptOnHalving = kBucketCapacity / 2;
// Matches reach back at most this far, one less than deflate allows.
constexpr uint32_t kMaxDistance = 32767;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
// Furthest past its position a step reads: the next byte's match, compared in eight-byte words.
constexpr uint32_t kLookahead = 1 + kMaxMatch + kZlibSlack;
constexpr uint32_t kStoredBlock = 32767;
constexpr uint32_t kAdlerModulus = 65521;
// Bytes that can be summed before Adler-32's sums must be reduced to stay in 32 bits.
constexpr size_t kAdlerBlock = 5552;

constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,  27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 259};
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,   25,   33,
                                      49,   65,   97,   129,  193,  257,   385,   513,   769,  1025, 1537,
                                      2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32768};
constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Bits as they go into the stream, first bit lowest, and how many.
struct Code {
  uint32_t bits = 0;
  uint32_t count = 0;
};

constexpr uint32_t Reverse(uint32_t code, unsigned count) {
  uint32_t reversed = 0;
  for (unsigned i = 0; i < count; ++i) reversed = reversed << 1 | ((code >> i) & 1);
  return reversed;
}

// Deflate's fixed Huffman code of a literal/length symbol; Huffman codes go in from their
// highest bit.
constexpr Code FixedCode(unsigned symbol) {
  if (symbol <= 143) return {Reverse(0x30 + symbol, 8), 8};
  if (symbol <= 255) return {Reverse(0x190 + symbol - 144, 9), 9};
  if (symbol <= 279) return {Reverse(symbol - 256, 7), 7};
  return {Reverse(0xc0 + symbol - 280, 8), 8};
}

struct Tables {
  Code literal[256];
  Code length[kMaxMatch + 1];  // the symbol and its extra bits together
  Code distance[30];           // the symbol alone, and in count the extra bits' count too
  // The distance symbol for distance d: [d - 1] below 257, [256 + ((d - 1) >> 7)] above,
  // where every symbol covers whole steps of 128.
  uint8_t distanceSymbol[512];
};

constexpr Tables MakeTables() {
  Tables t{};
  for (unsigned byte = 0; byte < 256; ++byte) t.literal[byte] = FixedCode(byte);
  for (unsigned length = kMinMatch, j = 0; length <= kMaxMatch; ++length) {
    while (length >= kLengthBase[j + 1]) ++j;
    Code symbol = FixedCode(257 + j);
    t.length[length] = {symbol.bits | (length - kLengthBase[j]) << symbol.count, symbol.count + kLengthExtra[j]};
  }
  for (unsigned j = 0; j < 30; ++j) {
    t.distance[j] = {Reverse(j, 5), 5u + kDistanceExtra[j]};
    for (unsigned d = kDistanceBase[j]; d < kDistanceBase[j + 1] && d <= kMaxDistance; ++d)
      t.distanceSymbol[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)] = uint8_t(j);
  }
  return t;
}

constexpr Tables kTables = MakeTables();

uint32_t Hash(const uint8_t* p) {
  uint32_t hash = p[0] + (uint32_t(p[1]) << 8) + (uint32_t(p[2]) << 16);
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash & (kBuckets - 1);
}

uint64_t Load64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// How many bytes from a and b agree, at most `limit`; a lies before b. Reads up to seven
// bytes past b + limit.
unsigned MatchLength(const uint8_t* a, const uint8_t* b, unsigned limit) {
  unsigned n = 0;
  do {
    uint64_t differ = Load64(a + n) ^ Load64(b + n);
    if (differ) {
      // The first differing byte is the lowest on little-endian machines, the highest on others.
      if constexpr (std::endian::native == std::endian::little) n += unsigned(__builtin_ctzll(differ)) / 8;
      else n += unsigned(__builtin_clzll(differ)) / 8;
      return std::min(n, limit);
    }
    n += 8;
  } while (n < limit);
  return limit;
}

struct Match {
  unsigned length = 0;
  uint32_t at = 0;
  bool found = false;
};

// The longest match for the bytes at `here` (position i) among a bucket's positions no
// further back than kMaxDistance, at least `shortest` long; the latest of equally long ones.
Match LongestMatch(const uint8_t* here, const uint32_t* bucket, unsigned entries, uint32_t i, unsigned limit,
                   unsigned shortest) {
  const uint32_t oldest = i > kMaxDistance ? i - kMaxDistance : 0;
  Match best{shortest, 0, false};
  for (unsigned j = 0; j < entries; ++j) {
    const uint32_t at = bucket[j];
    // A match shorter than the best so far would change nothing, and one as long needs the
    // byte at length - 1 to agree.
    const uint8_t* there = here - (i - at);
    if (at < oldest || there[best.length - 1] != here[best.length - 1]) continue;
    unsigned length = MatchLength(there, here, limit);
    if (length >= best.length) best = {length, at, true};
  }
  return best;
}

}  // namespace

size_t ZlibBound(size_t size) {
  // Header, then at most 9 bits a byte plus the block's 3 and the end code's 7, then Adler-32.
  return 2 + (9 * size + 10 + 7) / 8 + 4;
}

ZlibWriter::ZlibWriter(size_t size, uint8_t* out)
    : size_(uint32_t(size)),
      out_(out),
      next_(out),
      buckets_(new uint32_t[kBuckets * kBucketCapacity]),
      bucketSizes_(new uint8_t[kBuckets]()) {
  *next_++ = 0x78;         // deflate, 32 KiB window
  *next_++ = 0x5e;         // and the level stb names
  PutBits(1 | 1 << 1, 3);  // the last block, fixed Huffman codes
}

void ZlibWriter::PutBits(uint64_t bits, unsigned count) {
  bitBuffer_ |= bits << bitCount_;
  bitCount_ += count;
  if (bitCount_ >= 32) {
    for (int i = 0; i < 4; ++i) next_[i] = uint8_t(bitBuffer_ >> (8 * i));
    next_ += 4;
    bitBuffer_ >>= 32;
    bitCount_ -= 32;
  }
}

void ZlibWriter::PutLiteral(uint8_t byte) { PutBits(kTables.literal[byte].bits, kTables.literal[byte].count); }

void ZlibWriter::FlushBits() {
  for (; bitCount_ > 0; bitCount_ -= std::min(bitCount_, 8u)) {
    *next_++ = uint8_t(bitBuffer_);
    bitBuffer_ >>= 8;
  }
}

uint32_t Adler32(const uint8_t* p, size_t left) {
  uint32_t low = 1, high = 0;
  while (left > 0) {
    size_t block = std::min(left, kAdlerBlock);
    left -= block;
#if defined(__SSE2__)
    const size_t vectors = block / 16;
    if (vectors > 0) {
      // Per 16 bytes: low grows by their sum, high by 16 times low before them plus the
      // bytes weighted 16 down to 1.
      const __m128i zero = _mm_setzero_si128();
      const __m128i weightsFirst = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
      const __m128i weightsLast = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
      __m128i sums = zero, sumsBefore = zero, weighted = zero;
      for (size_t v = 0; v < vectors; ++v, p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        sumsBefore = _mm_add_epi32(sumsBefore, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsFirst));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsLast));
      }
      uint32_t lanes[3][4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[1]), sumsBefore);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
      const uint64_t sum = uint64_t(lanes[0][0]) + lanes[0][2];
      const uint64_t before = uint64_t(lanes[1][0]) + lanes[1][2];
      const uint64_t weights = uint64_t(lanes[2][0]) + lanes[2][1] + lanes[2][2] + lanes[2][3];
      high = uint32_t((high + uint64_t(low) * 16 * vectors + 16 * before + weights) % kAdlerModulus);
      low = uint32_t((low + sum) % kAdlerModulus);
      block -= vectors * 16;
    }
#endif
    for (const uint8_t* end = p + block; p < end; ++p) {
      low += *p;
      high += low;
    }
    low %= kAdlerModulus;
    high %= kAdlerModulus;
  }
  return high << 16 | low;
}

// The second piece's sums, each of its bytes counted once more for every byte before it.
uint32_t Adler32Combine(uint32_t first, uint32_t second, size_t secondSize) {
  const uint64_t length = secondSize % kAdlerModulus;
  const uint64_t firstLow = first & 0xffff, firstHigh = first >> 16;
  const uint64_t low = (firstLow + (second & 0xffff) + kAdlerModulus - 1) % kAdlerModulus;
  const uint64_t high = (firstHigh + (second >> 16) + length * firstLow + kAdlerModulus - length) % kAdlerModulus;
  return uint32_t(high << 16 | low);
}

void ZlibWriter::Compress(const uint8_t* window, size_t start, size_t ready) {
  static_assert(kZlibKeep == kMaxDistance + kLookahead);
  if (ready > kLookahead)
    Run(window, uint32_t(start), std::min(uint32_t(ready) - kLookahead, size_ > 3 ? size_ - 3 : 0));
}

// One step per position up to `end`: a literal, or a match that jumps ahead. Only the
// positions steps start at go into the buckets.
void ZlibWriter::Run(const uint8_t* window, uint32_t start, uint32_t end) {
  uint32_t* buckets = buckets_.get();
  uint8_t* bucketSizes = bucketSizes_.get();
  uint32_t i = pos_;
  // The search from the next position, when the lazy check has already done it: its
  // bucket has not changed since.
  Match next;
  uint32_t nextHash = 0;
  bool nextSearched = false;
  while (i < end) {
    const uint8_t* here = window + (ptrdiff_t(i) - ptrdiff_t(start));
    const uint32_t hash = nextSearched ? nextHash : Hash(here);
    uint32_t* bucket = buckets + hash * kBucketCapacity;
    unsigned entries = bucketSizes[hash];
    Match match =
        nextSearched ? next : LongestMatch(here, bucket, entries, i, std::min(kMaxMatch, size_ - i), kMinMatch);
    nextSearched = false;
    if (entries == kBucketCapacity) {
      std::memmove(bucket, bucket + kKeptOnHalving, kKeptOnHalving * sizeof *bucket);
      entries = kKeptOnHalving;
    }
    bucket[entries] = i;
    bucketSizes[hash] = uint8_t(entries + 1);

    // Lazy matching: a longer match from the next byte makes this one a literal. None can be
    // longer when this one is as long as any from there could be. A longer one is also the
    // longest from there, which the next step then need not look for again.
    const unsigned nextLimit = std::min(kMaxMatch, size_ - i - 1);
    if (match.found && match.length < nextLimit) {
      nextHash = Hash(here + 1);
      next = LongestMatch(here + 1, buckets + nextHash * kBucketCapacity, bucketSizes[nextHash], i + 1, nextLimit,
                          match.length + 1);
      if (next.found) {
        match.found = false;
        nextSearched = true;
      }
    }

    if (match.found) {
      const uint32_t distance = i - match.at;
      const Code& length = kTables.length[match.length];
      const unsigned symbol = kTables.distanceSymbol[distance <= 256 ? distance - 1 : 256 + ((distance - 1) >> 7)];
      const Code& code = kTables.distance[symbol];
      const uint64_t distanceBits = code.bits | (distance - kDistanceBase[symbol]) << 5;
      PutBits(length.bits | distanceBits << length.count, length.count + code.count);
      i += match.length;
    } else {
      PutLiteral(*here);
      ++i;
    }
  }
  pos_ = i;
}

bool ZlibWriter::Finish(const uint8_t* window, size_t start) {
  if (size_ > 3) Run(window, uint32_t(start), size_ - 3);
  // The last three bytes are always literals.
  for (; pos_ < size_; ++pos_) PutLiteral(window[ptrdiff_t(pos_) - ptrdiff_t(start)]);
  PutBits(FixedCode(256).bits, FixedCode(256).count);  // the end of the block
  FlushBits();

  const uint64_t storedSize = uint64_t(size_) + 2 + (uint64_t(size_) + kStoredBlock - 1) / kStoredBlock * 5;
  if (uint64_t(next_ - out_) <= storedSize) return true;
  next_ = out_ + 2;
  return false;
}

void ZlibWriter::Store(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (stored_ % kStoredBlock == 0) {
      const uint32_t length = std::min(size_ - stored_, kStoredBlock);
      *next_++ = stored_ + length == size_;  // the last block, not compressed
      next_[0] = uint8_t(length);
      next_[1] = uint8_t(length >> 8);
      next_[2] = uint8_t(~length);
      next_[3] = uint8_t(~length >> 8);
      next_ += 4;
    }
    const uint32_t part = uint32_t(std::min<size_t>(count, kStoredBlock - stored_ % kStoredBlock));
    std::memcpy(next_, bytes, part);
    next_ += part;
    bytes += part;
    count -= part;
    stored_ += part;
  }
}

size_t ZlibWriter::End(uint32_t adler) {
  for (int shift = 24; shift >= 0; shift -= 8) *next_++ = uint8_t(adler >> shift);
  return size_t(next_ - out_);
}
