/*
 * Fills and masks runs of pixels in two stages. For RowCode::kSimd in an SSE2 build, a vector
 * helper does whole groups of four and returns how many pixels it did; the portable loop carries
 * on from that index. Otherwise the index stays 0 and the portable loop does the whole run, so
 * both must give the same pixels.
 */
#include "olc/pixel_rows.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace olc {

const char* SimdRowsName() {
#if defined(__SSE2__)
  return "SSE2";
#else
  return "portable";
#endif
}

namespace {

void FillPortable(Pixel* to, size_t from, size_t count, Pixel p) { std::fill(to + from, to + count, p); }

void MaskPortable(Pixel* to, const Pixel* source, size_t from, size_t count) {
  for (size_t x = from; x < count; ++x)
    if (source[x].a == 255) to[x] = source[x];
}

void MaskOntoBlankPortable(Pixel* to, const Pixel* source, size_t from, size_t count) {
  for (size_t x = from; x < count; ++x) to[x] = source[x].a == 255 ? source[x] : BLANK;
}

#if defined(__SSE2__)

constexpr size_t kLane = 4;  // pixels in a vector

// Unaligned access, so a run may start at any pixel.
__m128i Load(const Pixel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(Pixel* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// All ones in the pixels whose alpha is 255: with every other bit set, the pixel is ~0.
__m128i OpaqueLanes(__m128i v) {
  // Alpha is the lane's top byte: alpha 254 gives 0xFEFFFFFF, which differs from -1, so the lane
  // becomes 0.
  const __m128i others = _mm_set1_epi32(0x00FFFFFF);
  return _mm_cmpeq_epi32(_mm_or_si128(v, others), _mm_set1_epi32(-1));
}

// Each returns how many pixels it did: the whole vectors.
size_t FillVectors(Pixel* to, size_t count, Pixel p) {
  const __m128i v = _mm_set1_epi32(int(p.word()));
  size_t x = 0;
  // With count 15 this loop does 8 pixels and the next 4; the returned 12 leaves 3 to the caller.
  for (; x + 2 * kLane <= count; x += 2 * kLane) {
    Store(to + x, v);
    Store(to + x + kLane, v);
  }
  for (; x + kLane <= count; x += kLane) Store(to + x, v);
  return x;
}

size_t MaskVectors(Pixel* to, const Pixel* from, size_t count) {
  size_t x = 0;
  for (; x + kLane <= count; x += kLane) {
    __m128i source = Load(from + x), opaque = OpaqueLanes(source);
    // Lanes that are not opaque get back the value just read from the target, so all four are
    // written.
    Store(to + x, _mm_or_si128(_mm_and_si128(opaque, source), _mm_andnot_si128(opaque, Load(to + x))));
  }
  return x;
}

size_t MaskOntoBlankVectors(Pixel* to, const Pixel* from, size_t count) {
  size_t x = 0;
  for (; x + kLane <= count; x += kLane) {
    __m128i source = Load(from + x);
    // Masked-out lanes become zero words, which matches the portable loop only while BLANK is all
    // zero bits.
    Store(to + x, _mm_and_si128(OpaqueLanes(source), source));
  }
  return x;
}

#endif  // __SSE2__

}  // namespace

void FillPixels(Pixel* to, size_t count, Pixel p, RowCode code) {
  size_t done = 0;
#if defined(__SSE2__)
  if (code == RowCode::kSimd) done = FillVectors(to, count, p);
#else
  (void)code;
#endif
  FillPortable(to, done, count, p);
}

void MaskPixels(Pixel* to, const Pixel* from, size_t count, RowCode code) {
  size_t done = 0;
#if defined(__SSE2__)
  if (code == RowCode::kSimd) done = MaskVectors(to, from, count);
#else
  (void)code;
#endif
  MaskPortable(to, from, done, count);
}

void MaskPixelsOntoBlank(Pixel* to, const Pixel* from, size_t count, RowCode code) {
  size_t done = 0;
#if defined(__SSE2__)
  if (code == RowCode::kSimd) done = MaskOntoBlankVectors(to, from, count);
#else
  (void)code;
#endif
  MaskOntoBlankPortable(to, from, done, count);
}

}  // namespace olc
