#include "olc/index_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace olc {

IndexRule StoredIndices(const std::array<Pixel, 256>& palette, Pixel::Mode mode) {
  IndexRule rule;
  int left_out = 0;
  for (size_t i = 0; i < palette.size(); ++i) {
    rule.stored[i] = mode != Pixel::MASK || palette[i].a == 255 ? 0xFF : 0;
    if (!rule.stored[i]) {
      ++left_out;
      rule.skipped = uint8_t(i);
    }
  }
  rule.kind = left_out == 0 ? IndexRule::kAll : left_out == 1 ? IndexRule::kAllButOne : IndexRule::kListed;
  return rule;
}

namespace {

void Copy(uint8_t* to, const uint8_t* from, size_t count) {
  if (count) std::memcpy(to, from, count);
}

// The portable loops do the run from index `done` on, one index at a time.
void DrawPortable(uint8_t* to, const uint8_t* from, size_t done, size_t count, const IndexRule& rule) {
  for (size_t x = done; x < count; ++x)
    if (rule.stored[from[x]]) to[x] = from[x];
}

void DrawOntoBlankPortable(uint8_t* to, const uint8_t* from, size_t done, size_t count, const IndexRule& rule,
                           uint8_t blank) {
  for (size_t x = done; x < count; ++x) to[x] = rule.stored[from[x]] ? from[x] : blank;
}

void DrawMirroredPortable(uint8_t* to, const uint8_t* from, size_t done, size_t count, const IndexRule& rule) {
  if (rule.kind == IndexRule::kAll) {
    std::reverse_copy(from, from + (count - done), to + done);
    return;
  }
  for (size_t x = done; x < count; ++x) {
    const uint8_t index = from[count - 1 - x];
    if (rule.stored[index]) to[x] = index;
  }
}

// Eight indices at a time, for rules that list the indices stored: a look-up per index
// still, but the stores and the choice between source and target without a branch.
uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Which bytes of the eight indices at `from`, loaded as a word, are stored: all ones in them.
uint64_t StoredBytes(const uint8_t* from, const IndexRule& rule) {
  uint64_t keep = 0;
  for (int i = 0; i < 8; ++i) {
    const int shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
    keep |= uint64_t(rule.stored[from[i]]) << shift;
  }
  return keep;
}

// Each returns how many indices it did: the whole words.
size_t DrawListedWords(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule) {
  size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const uint64_t keep = StoredBytes(from + x, rule);
    Store8(to + x, (Load8(from + x) & keep) | (Load8(to + x) & ~keep));
  }
  return x;
}

size_t DrawListedOntoBlankWords(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule, uint8_t blank) {
  const uint64_t blanks = 0x0101010101010101u * blank;
  size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const uint64_t keep = StoredBytes(from + x, rule);
    Store8(to + x, (Load8(from + x) & keep) | (blanks & ~keep));
  }
  return x;
}

#if defined(__SSE2__)

constexpr size_t kLane = 16;  // indices in a vector

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// `source` where `left_out` is 0, `under` where it is all ones.
__m128i Select(__m128i left_out, __m128i source, __m128i under) {
  return _mm_or_si128(_mm_and_si128(left_out, under), _mm_andnot_si128(left_out, source));
}

// The 16 bytes in the opposite order: the dwords, then the words in each, then the bytes
// in each word (SSE2 has no byte shuffle).
__m128i Reversed(__m128i v) {
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Each returns how many indices it did: the whole vectors.
size_t DrawAllButOneVectors(uint8_t* to, const uint8_t* from, size_t count, uint8_t skipped) {
  const __m128i skip = _mm_set1_epi8(char(skipped));
  size_t x = 0;
  for (; x + kLane <= count; x += kLane) {
    const __m128i source = Load(from + x);
    Store(to + x, Select(_mm_cmpeq_epi8(source, skip), source, Load(to + x)));
  }
  return x;
}

size_t DrawAllButOneOntoBlankVectors(uint8_t* to, const uint8_t* from, size_t count, uint8_t skipped, uint8_t blank) {
  const __m128i skip = _mm_set1_epi8(char(skipped)), blanks = _mm_set1_epi8(char(blank));
  size_t x = 0;
  for (; x + kLane <= count; x += kLane) {
    const __m128i source = Load(from + x);
    Store(to + x, Select(_mm_cmpeq_epi8(source, skip), source, blanks));
  }
  return x;
}

// For the kinds kAll and kAllButOne.
size_t DrawMirroredVectors(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule) {
  const __m128i skip = _mm_set1_epi8(char(rule.skipped));
  size_t x = 0;
  for (; x + kLane <= count; x += kLane) {
    const __m128i source = Reversed(Load(from + (count - kLane - x)));
    if (rule.kind == IndexRule::kAll) Store(to + x, source);
    else Store(to + x, Select(_mm_cmpeq_epi8(source, skip), source, Load(to + x)));
  }
  return x;
}

#endif  // __SSE2__

}  // namespace

void DrawIndices(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule, RowCode code) {
  if (rule.kind == IndexRule::kAll) return Copy(to, from, count);
  size_t done = 0;
  if (code == RowCode::kSimd && rule.kind == IndexRule::kListed) done = DrawListedWords(to, from, count, rule);
#if defined(__SSE2__)
  if (code == RowCode::kSimd && rule.kind == IndexRule::kAllButOne)
    done = DrawAllButOneVectors(to, from, count, rule.skipped);
#endif
  DrawPortable(to, from, done, count, rule);
}

void DrawIndicesOntoBlank(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule, uint8_t blank,
                          RowCode code) {
  // An index left out would become the blank it already is.
  if (rule.kind == IndexRule::kAll || (rule.kind == IndexRule::kAllButOne && rule.skipped == blank))
    return Copy(to, from, count);
  size_t done = 0;
  if (code == RowCode::kSimd && rule.kind == IndexRule::kListed)
    done = DrawListedOntoBlankWords(to, from, count, rule, blank);
#if defined(__SSE2__)
  if (code == RowCode::kSimd && rule.kind == IndexRule::kAllButOne)
    done = DrawAllButOneOntoBlankVectors(to, from, count, rule.skipped, blank);
#endif
  DrawOntoBlankPortable(to, from, done, count, rule, blank);
}

void DrawIndicesMirrored(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule, RowCode code) {
  size_t done = 0;
#if defined(__SSE2__)
  if (code == RowCode::kSimd && rule.kind != IndexRule::kListed) done = DrawMirroredVectors(to, from, count, rule);
#else
  (void)code;
#endif
  DrawMirroredPortable(to, from, done, count, rule);
}

}  // namespace olc
