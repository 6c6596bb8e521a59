// PNG files of 8-bit RGBA images, byte for byte the ones stb_image_write makes of them at
// its defaults (compression level 8, each row's filter chosen by the writer): same chunks,
// same filter for every row, same zlib stream. Only faster: the filters are scored with SIMD,
// and on large images rows are filtered on other threads while the one zlib stream is
// compressed on the calling thread. The filtered rows go round a ring of a few MiB: beside
// the image, the writer holds little more than the file it makes.
#ifndef TESSAROW_PNG_WRITER_H
#define TESSAROW_PNG_WRITER_H

#include <optional>
#include <vector>

#include "codec/png_filter.h"

struct PngWriterOptions {
  // Threads that filter rows besides the calling one; unset, up to two on images of 4 MiB
  // or more, as many as there are cores free of the pool's tasks (less one), and none on
  // smaller images.
  std::optional<unsigned> filterThreads;
  FilterCode filterCode = FilterCode::kSimd;
};

// The PNG file of `width` x `height` pixels of four bytes R, G, B, A, rows top first without
// gaps. Empty when the image has no pixels, holds 2 GiB or more, or memory runs out.
std::vector<unsigned char> EncodeRgbaPng(const unsigned char* rgba, int width, int height,
                                         const PngWriterOptions& options = {});

#endif  // TESSAROW_PNG_WRITER_H
