#include "codec/png_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kPixelBytes = 4;
constexpr int kFilterCount = 5;

uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return uint8_t(a);
  if (pb <= pc) return uint8_t(b);
  return uint8_t(c);
}

// x is the byte, a the one a pixel to its left, b the one above, c above and to the left.
uint8_t Filtered(int type, uint8_t x, uint8_t a, uint8_t b, uint8_t c) {
  switch (type) {
    case 1: return uint8_t(x - a);
    case 2: return uint8_t(x - b);
    case 3: return uint8_t(x - ((a + b) >> 1));
    case 4: return uint8_t(x - Paeth(a, b, c));
    default: return x;
  }
}

uint32_t Magnitude(uint8_t v) { return v < 128 ? v : 256u - v; }

// Adds each filter's magnitudes over bytes [from, bytes) of the row to sums.
void ScoreBytes(const uint8_t* row, const uint8_t* prior, size_t from, size_t bytes, uint64_t* sums) {
  for (size_t k = from; k < bytes; ++k) {
    uint8_t a = k >= kPixelBytes ? row[k - kPixelBytes] : 0;
    uint8_t c = k >= kPixelBytes ? prior[k - kPixelBytes] : 0;
    for (int type = 0; type < kFilterCount; ++type) sums[type] += Magnitude(Filtered(type, row[k], a, prior[k], c));
  }
}

void ApplyBytes(int type, const uint8_t* row, const uint8_t* prior, size_t from, size_t bytes, uint8_t* out) {
  for (size_t k = from; k < bytes; ++k) {
    uint8_t a = k >= kPixelBytes ? row[k - kPixelBytes] : 0;
    uint8_t c = k >= kPixelBytes ? prior[k - kPixelBytes] : 0;
    out[k] = Filtered(type, row[k], a, prior[k], c);
  }
}

#if defined(__SSE2__)

constexpr size_t kVector = 16;

__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The Paeth predictor of 16 bytes at once; the distances need 16 bits.
__m128i PaethVector(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  __m128i notA[2], cOverB[2];
  for (int half = 0; half < 2; ++half) {
    __m128i a16 = half ? _mm_unpackhi_epi8(a, zero) : _mm_unpacklo_epi8(a, zero);
    __m128i b16 = half ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
    __m128i c16 = half ? _mm_unpackhi_epi8(c, zero) : _mm_unpacklo_epi8(c, zero);
    __m128i bc = _mm_sub_epi16(b16, c16), ac = _mm_sub_epi16(a16, c16);
    __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
    notA[half] = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    cOverB[half] = _mm_cmpgt_epi16(pb, pc);
  }
  __m128i notAMask = _mm_packs_epi16(notA[0], notA[1]);
  __m128i cMask = _mm_packs_epi16(cOverB[0], cOverB[1]);
  __m128i bOrC = _mm_or_si128(_mm_andnot_si128(cMask, b), _mm_and_si128(cMask, c));
  return _mm_or_si128(_mm_andnot_si128(notAMask, a), _mm_and_si128(notAMask, bOrC));
}

__m128i FloorAverage(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

__m128i FilterVector(int type, __m128i x, __m128i a, __m128i b, __m128i c) {
  switch (type) {
    case 1: return _mm_sub_epi8(x, a);
    case 2: return _mm_sub_epi8(x, b);
    case 3: return _mm_sub_epi8(x, FloorAverage(a, b));
    case 4: return _mm_sub_epi8(x, PaethVector(a, b, c));
    default: return x;
  }
}

// Sum of the magnitudes of 16 signed bytes, in two 64-bit lanes.
__m128i MagnitudeSum(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
}

struct Neighbours {
  __m128i x, a, b, c;
};

// The bytes at k and their neighbours; left of the first pixel is zero.
Neighbours Load(const uint8_t* row, const uint8_t* prior, size_t k) {
  Neighbours n;
  n.x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
  n.b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + k));
  if (k == 0) {
    n.a = _mm_slli_si128(n.x, kPixelBytes);
    n.c = _mm_slli_si128(n.b, kPixelBytes);
  } else {
    n.a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k - kPixelBytes));
    n.c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + k - kPixelBytes));
  }
  return n;
}

// Scores the whole vectors of the row; returns how many bytes that covered.
size_t ScoreVectors(const uint8_t* row, const uint8_t* prior, size_t bytes, uint64_t* sums) {
  __m128i acc[kFilterCount];
  for (__m128i& a : acc) a = _mm_setzero_si128();
  size_t k = 0;
  for (; k + kVector <= bytes; k += kVector) {
    Neighbours n = Load(row, prior, k);
    acc[0] = _mm_add_epi64(acc[0], MagnitudeSum(n.x));
    acc[1] = _mm_add_epi64(acc[1], MagnitudeSum(_mm_sub_epi8(n.x, n.a)));
    acc[2] = _mm_add_epi64(acc[2], MagnitudeSum(_mm_sub_epi8(n.x, n.b)));
    acc[3] = _mm_add_epi64(acc[3], MagnitudeSum(_mm_sub_epi8(n.x, FloorAverage(n.a, n.b))));
    acc[4] = _mm_add_epi64(acc[4], MagnitudeSum(_mm_sub_epi8(n.x, PaethVector(n.a, n.b, n.c))));
  }
  for (int type = 0; type < kFilterCount; ++type) {
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), acc[type]);
    sums[type] += lanes[0] + lanes[1];
  }
  return k;
}

size_t ApplyVectors(int type, const uint8_t* row, const uint8_t* prior, size_t bytes, uint8_t* out) {
  size_t k = 0;
  for (; k + kVector <= bytes; k += kVector) {
    Neighbours n = Load(row, prior, k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), FilterVector(type, n.x, n.a, n.b, n.c));
  }
  return k;
}

#endif  // __SSE2__

// stb adds the magnitudes up in an int, which wraps on rows of more than 16 MiB; the choice
// follows the wrapped sums so that such rows too get stb's filter.
int ChooseFilter(const uint64_t* sums) {
  int best = 0;
  int32_t bestScore = INT32_MAX;
  for (int type = 0; type < kFilterCount; ++type) {
    int32_t score = int32_t(uint32_t(sums[type]));
    if (score < bestScore) {
      bestScore = score;
      best = type;
    }
  }
  return best;
}

}  // namespace

void FilterRow(const uint8_t* row, const uint8_t* prior, size_t bytes, uint8_t* out, FilterCode code) {
  uint64_t sums[kFilterCount] = {};
  size_t scored = 0;
#if defined(__SSE2__)
  if (code == FilterCode::kSimd) scored = ScoreVectors(row, prior, bytes, sums);
#else
  (void)code;
#endif
  ScoreBytes(row, prior, scored, bytes, sums);
  const int type = ChooseFilter(sums);
  out[0] = uint8_t(type);
  if (type == 0) {
    std::memcpy(out + 1, row, bytes);
    return;
  }
  size_t applied = 0;
#if defined(__SSE2__)
  if (code == FilterCode::kSimd) applied = ApplyVectors(type, row, prior, bytes, out + 1);
#endif
  ApplyBytes(type, row, prior, applied, bytes, out + 1);
}

// Each filter is a loop of its own over the row, with the first pixel's bytes (which have
// nothing to their left) apart, so that the compiler can vectorise it.
void ApplyFilter(PngFilter filter, const uint8_t* row, const uint8_t* previous, size_t size, size_t bpp, uint8_t* out) {
  const size_t head = std::min(bpp, size);
  switch (filter) {
    case PngFilter::kNone: std::memcpy(out, row, size); break;
    case PngFilter::kSub:
      for (size_t i = 0; i < head; ++i) out[i] = row[i];
      for (size_t i = bpp; i < size; ++i) out[i] = uint8_t(row[i] - row[i - bpp]);
      break;
    case PngFilter::kUp:
      for (size_t i = 0; i < size; ++i) out[i] = uint8_t(row[i] - previous[i]);
      break;
    case PngFilter::kAverage:
      for (size_t i = 0; i < head; ++i) out[i] = uint8_t(row[i] - (previous[i] >> 1));
      for (size_t i = bpp; i < size; ++i) out[i] = uint8_t(row[i] - ((row[i - bpp] + previous[i]) >> 1));
      break;
    case PngFilter::kPaeth:
      // With nothing to the left, the predictor is the byte above.
      for (size_t i = 0; i < head; ++i) out[i] = uint8_t(row[i] - previous[i]);
      for (size_t i = bpp; i < size; ++i) {
        const int a = row[i - bpp], b = previous[i], c = previous[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = uint8_t(row[i] - predicted);
      }
      break;
  }
}

const char* SimdFilterName() {
#if defined(__SSE2__)
  return "SSE2";
#else
  return "portable";
#endif
}
