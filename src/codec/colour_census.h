// What the colours of an image allow a PNG file of it to be: palette, grey, grey + alpha,
// RGB or RGBA, and at what bit depth, so that a decoder widening it to 8-bit RGBA gives
// back exactly the pixels.
#ifndef TESSAROW_COLOUR_CENSUS_H
#define TESSAROW_COLOUR_CENSUS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A pixel as a word, R | G << 8 | B << 16 | A << 24, from its 4 bytes R, G, B, A.
inline uint32_t LoadPixel(const unsigned char* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline uint8_t PixelRed(uint32_t rgba) { return uint8_t(rgba); }
inline uint8_t PixelGreen(uint32_t rgba) { return uint8_t(rgba >> 8); }
inline uint8_t PixelBlue(uint32_t rgba) { return uint8_t(rgba >> 16); }
inline uint8_t PixelAlpha(uint32_t rgba) { return uint8_t(rgba >> 24); }

// Where a colour's search starts in an open-addressed table of `slots` slots, a power of two.
inline size_t ColourSlot(uint32_t rgba, size_t slots) { return size_t((rgba * 0x9E3779B1u) >> 16) & (slots - 1); }

// Colour space of an ICC profile that goes with the image: the profile decides which
// colour types may carry it (a grey profile only grey ones, an RGB profile only the others).
enum class ProfileSpace { kNone, kGrey, kRgb };

// What the colours of an image allow, gathered one pixel at a time, so that it can be
// worked out without holding the image.
class ColourCensus {
 public:
  void Add(uint32_t rgba);  // R | G << 8 | B << 16 | A << 24
  // Adds `count` pixels of 4 bytes each.
  void AddPixels(const unsigned char* rgba, size_t count);

  bool PaletteFits() const { return !tooManyColours_; }
  size_t ColourCount() const { return colourCount_; }
  // The distinct colours, when PaletteFits(); in no particular order.
  std::vector<uint32_t> Colours() const;
  bool AllGrey() const { return allGrey_; }
  bool AllOpaque() const { return !sawTransparent_ && !sawTranslucent_; }
  // Every pixel opaque or the blank (0, 0, 0, 0), and no opaque black: the blank can be
  // told by its colour alone (a tRNS key of black).
  bool BlankIsKey() const { return !sawTranslucent_ && !sawTransparentColour_ && !sawOpaqueBlack_; }
  // The smallest grey bit depth that holds every grey value exactly (8 when not AllGrey).
  int GreyDepth() const;

 private:
  static constexpr size_t kSlots = 1024;  // a power of two, over four times 256
  bool Insert(uint32_t rgba);

  std::vector<uint32_t> slots_ = std::vector<uint32_t>(kSlots, 0);
  std::vector<bool> used_ = std::vector<bool>(kSlots, false);
  size_t colourCount_ = 0;
  bool tooManyColours_ = false;
  bool allGrey_ = true;
  bool sawTransparent_ = false;        // alpha 0
  bool sawTransparentColour_ = false;  // alpha 0 with a colour other than black
  bool sawTranslucent_ = false;        // alpha neither 0 nor 255
  bool sawOpaqueBlack_ = false;
  // Bit d set: every grey value so far is a multiple of 255 / (2^d - 1), d = 1, 2, 4.
  unsigned greyDepthFits_ = 0x16;
  uint32_t last_ = 0;
  bool any_ = false;
};

enum class PngColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct PngFormat {
  PngColourType type = PngColourType::kRgba;
  int bitDepth = 8;
  bool blankKey = false;  // grey or RGB with a tRNS key for the blank pixel
  bool operator==(const PngFormat&) const = default;
};

// Images of at most this many pixels have every format they allow tried.
constexpr size_t kSmallImagePixels = 4096;

// The formats worth trying for `pixels` pixels of this census and a profile of that space;
// encoding keeps the smallest. Never empty.
std::vector<PngFormat> CandidateFormats(const ColourCensus& census, ProfileSpace profile, size_t pixels);

// "4-bit palette", "8-bit grey + alpha", "8-bit RGB with a transparent key", ...
std::string DescribeFormat(const PngFormat& format);
// What the compact encoder writes for these candidates: one format, "8-bit palette or 8-bit
// grey, whichever is smaller", or "the smallest of ...".
std::string DescribeCandidates(const std::vector<PngFormat>& candidates);

#endif  // TESSAROW_COLOUR_CENSUS_H
