// PNG row filters for 8-bit RGBA rows, chosen the way stb_image_write chooses them: all
// five are tried and the one whose filtered bytes, read as signed, have the smallest sum of
// magnitudes wins; on a tie the lower filter type.
#ifndef TESSAROW_PNG_FILTER_H
#define TESSAROW_PNG_FILTER_H

#include <cstddef>
#include <cstdint>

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
