/*
 * Gathers, colour by colour, what an image's pixels rule out, then turns that into the PNG formats
 * worth trying and a text naming them. Add feeds the colour table and the flags; CandidateFormats
 * reads them once all pixels are in and weighs them against the profile and the pixel count. The
 * flags and depth bits move one way only, so neither pixel order nor repeats change the answer,
 * and adding each used colour once is enough.
 */
#include "codec/colour_census.h"

namespace {

constexpr uint32_t kBlank = 0;

}  // namespace

bool ColourCensus::Insert(uint32_t rgba) {
  size_t slot = ColourSlot(rgba, kSlots);
  // The probe ends because at most 256 of the 1024 slots are taken. used_ marks them, since the
  // value 0 is itself a colour.
  while (used_[slot]) {
    if (slots_[slot] == rgba) return true;
    slot = (slot + 1) & (kSlots - 1);
  }
  // Tested after the search, so a full table still accepts a colour it holds and refuses only a
  // 257th.
  if (colourCount_ == 256) return false;
  used_[slot] = true;
  slots_[slot] = rgba;
  ++colourCount_;
  return true;
}

void ColourCensus::Add(uint32_t rgba) {
  // Runs of one colour are the rule in sprite art; each new colour is looked at once a run.
  if (any_ && rgba == last_) return;
  // last_ starts at 0, which is also the blank pixel; any_ keeps a first blank from passing as a
  // repeat.
  any_ = true;
  last_ = rgba;
  if (!tooManyColours_ && !Insert(rgba)) tooManyColours_ = true;
  const uint8_t r = PixelRed(rgba), a = PixelAlpha(rgba);
  const bool grey = r == PixelGreen(rgba) && r == PixelBlue(rgba);
  allGrey_ = allGrey_ && grey;
  if (a == 0) {
    sawTransparent_ = true;
    sawTransparentColour_ = sawTransparentColour_ || rgba != kBlank;
  } else if (a != 255) {
    sawTranslucent_ = true;
  } else if ((rgba & 0xFFFFFFu) == 0) {
    sawOpaqueBlack_ = true;
  }
  if (grey) {
    // Grey 85 clears only the 1-bit mark, so 2 bits do; grey 34 clears the 2-bit mark too and
    // needs 4 bits, as sample 34 * 15 / 255 = 2.
    if (r % 255) greyDepthFits_ &= ~0x2u;
    if (r % 85) greyDepthFits_ &= ~0x4u;
    if (r % 17) greyDepthFits_ &= ~0x10u;
  }
}

void ColourCensus::AddPixels(const unsigned char* rgba, size_t count) {
  for (size_t i = 0; i < count; ++i) Add(LoadPixel(rgba + 4 * i));
}

std::vector<uint32_t> ColourCensus::Colours() const {
  std::vector<uint32_t> colours;
  for (size_t slot = 0; slot < kSlots; ++slot)
    if (used_[slot]) colours.push_back(slots_[slot]);
  return colours;
}

int ColourCensus::GreyDepth() const {
  if (!allGrey_) return 8;
  for (int depth : {1, 2, 4})
    if (greyDepthFits_ & (1u << depth)) return depth;
  return 8;
}

std::vector<PngFormat> CandidateFormats(const ColourCensus& census, ProfileSpace profile, size_t pixels) {
  const bool greyAllowed = census.AllGrey() && profile != ProfileSpace::kRgb;
  // Coloured pixels allow colour even under a grey profile, so this or greyAllowed is true and the
  // result is never empty.
  const bool colourAllowed = profile != ProfileSpace::kGrey || !census.AllGrey();
  const bool keyed = !census.AllOpaque();
  const bool oneChannelGrey = greyAllowed && (census.AllOpaque() || census.BlankIsKey());
  const bool rgbFits = colourAllowed && (census.AllOpaque() || census.BlankIsKey());
  const PngFormat grey{PngColourType::kGrey, oneChannelGrey ? census.GreyDepth() : 8, keyed};
  const PngFormat greyAlpha{PngColourType::kGreyAlpha, 8, false}, rgb{PngColourType::kRgb, 8, keyed},
      rgba{PngColourType::kRgba, 8, false};
  PngFormat palette{PngColourType::kPalette, 8, false};
  if (census.PaletteFits()) {
    size_t n = census.ColourCount();
    palette.bitDepth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  }
  const bool paletteFits = colourAllowed && census.PaletteFits();
  // In a small image the PLTE and tRNS chunks weigh as much as the pixels: every format
  // the pixels allow is tried.
  if (pixels <= kSmallImagePixels) {
    std::vector<PngFormat> all;
    // EncodePacked keeps the earlier of equally small trials, so this order settles ties.
    if (paletteFits) all.push_back(palette);
    if (oneChannelGrey) all.push_back(grey);
    if (greyAllowed) all.push_back(greyAlpha);
    if (rgbFits) all.push_back(rgb);
    if (colourAllowed) all.push_back(rgba);
    return all;
  }
  if (paletteFits) {
    // Low-depth grey no deeper than the palette holds the same bits without a PLTE chunk.
    if (oneChannelGrey && grey.bitDepth < 8 && grey.bitDepth <= palette.bitDepth) return {grey};
    // At 8 bits, filtered grey may beat unfiltered indices on smooth shading.
    if (oneChannelGrey && palette.bitDepth == 8) return {palette, grey};
    return {palette};
  }
  // Reached only under a grey profile: one-channel grey means at most 256 colours, so otherwise
  // the palette branch has returned.
  if (oneChannelGrey) return {grey};
  if (greyAllowed) return {greyAlpha};
  if (rgbFits) return {rgb};
  return {rgba};
}

std::string DescribeFormat(const PngFormat& format) {
  std::string depth = std::to_string(format.bitDepth) + "-bit ";
  switch (format.type) {
    case PngColourType::kPalette: return depth + "palette";
    case PngColourType::kGrey: return depth + (format.blankKey ? "grey with a transparent key" : "grey");
    case PngColourType::kGreyAlpha: return depth + "grey + alpha";
    case PngColourType::kRgb: return depth + (format.blankKey ? "RGB with a transparent key" : "RGB");
    case PngColourType::kRgba: return depth + "RGBA";
  }
  return depth;
}

// Relies on a list with at least one format, as CandidateFormats gives, and names them in its
// order.
std::string DescribeCandidates(const std::vector<PngFormat>& candidates) {
  if (candidates.size() == 1) return DescribeFormat(candidates[0]);
  if (candidates.size() == 2)
    return DescribeFormat(candidates[0]) + " or " + DescribeFormat(candidates[1]) + ", whichever is smaller";
  std::string text = "the smallest of ";
  for (size_t i = 0; i < candidates.size(); ++i) text += (i ? ", " : "") + DescribeFormat(candidates[i]);
  return text;
}
