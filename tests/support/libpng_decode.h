// A second PNG decoder for the tests, libpng, so that what the writers make is checked by
// more than the decoder they are built beside.
#ifndef TESSAROW_LIBPNG_DECODE_H
#define TESSAROW_LIBPNG_DECODE_H

#include <string>

#include "olc/sprite.h"

namespace testing_support {

// Decodes the PNG file in `png` with libpng, widened to 8-bit RGBA and with no gamma or
// colour correction applied; a 0 x 0 sprite when libpng refuses it. Every error and
// warning libpng gives is added to *problems, one a line.
olc::Sprite DecodeWithLibpng(const std::string& png, std::string* problems);

}  // namespace testing_support

#endif  // TESSAROW_LIBPNG_DECODE_H
