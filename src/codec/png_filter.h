// PNG row filters: each of the five on a row of any pixel size, and for 8-bit RGBA rows the
// choice stb_image_write makes: all five are tried and the one whose filtered bytes, read as
// signed, have the smallest sum of magnitudes wins; on a tie the lower filter type.
#ifndef TESSAROW_PNG_FILTER_H
#define TESSAROW_PNG_FILTER_H

#include <cstddef>
#include <cstdint>

enum class PngFilter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Writes the `size` bytes of `row`, whose pixels are `bpp` bytes apart (1 for depths below
// 8 bits), filtered with `filter`, to `out`, without the filter type byte. `previous` is the
// row above, all zeros for the first row, as decoders read it.
void ApplyFilter(PngFilter filter, const uint8_t* row, const uint8_t* previous, size_t size, size_t bpp, uint8_t* out);

enum class FilterCode {
  kSimd,      // SSE2 where the compiler targets it (every x86-64 build), else the portable code
  kPortable,  // plain C++, one byte at a time
};

// What FilterCode::kSimd is in this build: "SSE2" or "portable".
const char* SimdFilterName();

// Writes the filter type byte and then the `bytes` filtered bytes of `row` to `out`.
// `prior` is the row above; for the top row, `bytes` zero bytes (the filters then read it
// as PNG decoders do, which gives exactly stb's special case for the first row).
void FilterRow(const uint8_t* row, const uint8_t* prior, size_t bytes, uint8_t* out,
               FilterCode code = FilterCode::kSimd);

#endif  // TESSAROW_PNG_FILTER_H
