// The checks made on a sheet file from its header alone, before anything is decoded: both
// reading a file (which stops at a header refused) and decoding one make them.
#ifndef TESSAROW_HEADER_CHECK_H
#define TESSAROW_HEADER_CHECK_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/failure.h"
#include "codec/stb_header.h"

// The largest decoded sheet accepted, in bytes of RGBA pixels: 1 GiB, e.g. 16384 x 16384.
// stb's decoder and PNG writer count bytes in int, so nothing above 2 GiB could be read or
// written at all, and a run holds each sheet twice (the sheet and its reordered canvas).
constexpr uint64_t kMaxSheetBytes = uint64_t(1) << 30;

// The largest file an image of this many pixels could come in.
uint64_t MaxFileBytes(uint64_t pixels);

// Checks the header in the first `size` bytes of a file of `whole_size` bytes (0: not known
// yet), `whole` when those bytes are all of it. Fails when the header is refused: not an
// image, or announcing an image too large, or one the file is too small or too large for.
// Otherwise *header holds the image's size, unless *unsure is set: the bytes at hand do not
// settle it (never when `whole`, when `unsure` may be null).
[[nodiscard]] std::optional<Failure> CheckHeader(const unsigned char* data, size_t size, uint64_t whole_size,
                                                 bool whole, StbHeader* header, bool* unsure);

#endif  // TESSAROW_HEADER_CHECK_H
