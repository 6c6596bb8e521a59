// PSD files with alpha, whose colours are stored blended over white. stb takes the white
// out in float arithmetic and converts the result to a byte; for a colour darker than its
// alpha allows (common in drop shadows, from rounding when the file was saved) that
// conversion is out of range and undefined. Such files are therefore decoded with their
// alpha set aside, and the white taken out here, clamped to 0..255.
#ifndef TESSAROW_PSD_MATTE_H
#define TESSAROW_PSD_MATTE_H

#include <cstddef>
#include <optional>
#include <vector>

struct PsdAlpha {
  // The file with every alpha sample stb reads set to fully opaque, so that stb leaves
  // every colour as stored.
  std::vector<unsigned char> file;
  // The alpha of each pixel, as stb reads it from the original file.
  std::vector<unsigned char> alpha;
};

// For an RGB PSD with an alpha channel whose pixels stb would read: the file and its alpha
// set apart. nullopt for any other file, which stb decodes (or refuses) with no white to
// take out. May throw std::bad_alloc.
std::optional<PsdAlpha> SeparatePsdAlpha(const unsigned char* data, size_t size);

// Puts `alpha` into stb's RGBA decoding of PsdAlpha::file and takes the white out of each
// partly transparent pixel exactly as stb does, except that a value below 0 becomes 0.
void RemovePsdMatte(const std::vector<unsigned char>& alpha, unsigned char* rgba);

#endif  // TESSAROW_PSD_MATTE_H
