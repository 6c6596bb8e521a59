// The compact PNG writer and the colour chunks it carries over: every colour-type decision
// decodes back to exactly the pixels given, by stb and by libpng.
#include <libdeflate.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/compact_png.h"
#include "codec/png_chunks.h"
#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "libpng_decode.h"
#include "olc/index_sprite.h"
#include "test_support.h"

namespace {

using testing_support::DecodeWithLibpng;
using testing_support::PngChunk;
using testing_support::PngChunksOf;
using testing_support::PngChunkTypes;

std::string Encode(const olc::Sprite& image, const PngChunks& chunks = {}) {
  std::vector<unsigned char> png = EncodeCompactPng(reinterpret_cast<const unsigned char*>(image.GetData()),
                                                    uint32_t(image.width), uint32_t(image.height), chunks);
  return std::string(png.begin(), png.end());
}

std::string ChunkData(const std::string& png, const std::string& wanted) {
  for (const auto& [type, data] : PngChunksOf(png))
    if (type == wanted) return data;
  return "";
}

// An empty sprite when stb cannot decode it.
olc::Sprite StbDecode(const std::string& png) {
  olc::Sprite image;
  if (DecodeSheet(reinterpret_cast<const unsigned char*>(png.data()), png.size(), &image)) return {};
  return image;
}

// `count` distinct colours, none grey, spread so that neighbouring pixels and rows differ;
// the first `translucent` of them with alphas from 0, 128, 1, 254.
olc::Sprite Colours(int count, int translucent, int width = 80, int height = 60) {
  olc::Sprite image(width, height);
  const uint8_t alphas[] = {0, 128, 1, 254};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int k = (y * width + x) * 7 % count;
      uint8_t alpha = k < translucent ? alphas[k % 4] : 255;
      image.SetPixel(x, y, olc::Pixel(uint8_t(k), uint8_t(7 * k + 1), uint8_t(200 + (k >> 8) * 20), alpha));
    }
  return image;
}

// Grey pixels from `levels`, with the blank pixel where `blank_every` says.
olc::Sprite Greys(const std::vector<uint8_t>& levels, int blank_every = 0, int width = 80, int height = 60) {
  olc::Sprite image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      size_t i = size_t(x + y * width);
      uint8_t v = levels[(i + size_t(y)) % levels.size()];
      bool blank = blank_every && i % size_t(blank_every) == 0;
      image.SetPixel(x, y, blank ? olc::BLANK : olc::Pixel(v, v, v, 255));
    }
  return image;
}

std::vector<uint8_t> AllGreys() {
  std::vector<uint8_t> levels;
  for (int v = 0; v < 256; ++v) levels.push_back(uint8_t(v));
  return levels;
}

olc::Sprite GreyAndAlpha() {
  olc::Sprite image(80, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      image.SetPixel(x, y, olc::Pixel(uint8_t(3 * x), uint8_t(3 * x), uint8_t(3 * x), uint8_t(4 * y + 1)));
  return image;
}

olc::Sprite WithBlankCorner(olc::Sprite image) {
  image.SetPixel(0, 0, olc::BLANK);
  return image;
}

struct Case {
  const char* name;
  olc::Sprite image;
  int colourType;  // as in IHDR; -1: any, whichever is smallest
  int bitDepth;    // -1: any
  // Small images, whose chunks weigh as much as their pixels: how many bytes the file may
  // exceed the default writer's; -1: not compared.
  int slack = -1;
};

TEST(CompactPng, EveryColourTypeDecodesToThePixelsGiven) {
  const Case cases[] = {
      {"2 colours", Colours(2, 1), 3, 1},
      {"4 colours", Colours(4, 2), 3, 2},
      {"16 colours", Colours(16, 3), 3, 4},
      {"256 colours", Colours(256, 4), 3, 8},
      {"257 opaque colours", Colours(257, 0), 2, 8},
      {"256 opaque colours and the blank", WithBlankCorner(Colours(257, 0)), 2, 8},
      {"257 colours, some partly transparent", Colours(257, 4), 6, 8},
      {"black and white", Greys({0, 255}), 0, 1},
      {"grey in 16 levels", Greys({0, 17, 34, 119, 255}), 0, 4},
      {"grey in 4 levels and the blank", Greys({85, 170, 255}, 3), 0, 2},
      {"grey in all levels", Greys(AllGreys(), 0), -1, 8},  // palette or grey, see below
      {"grey with alpha", GreyAndAlpha(), 4, 8},
      {"all transparent", testing_support::Blank(80, 60), 0, 1},
      // So small that the palette or key chunk would outweigh the pixels.
      {"a few transparent pixels", testing_support::Blank(9, 5), -1, -1, 0},
      // libdeflate stores a few bytes as they are, where stb's fixed codes save two.
      {"a single pixel", Colours(1, 0, 1, 1), -1, -1, 2},
      {"a small patch of 16 colours", Colours(16, 3, 23, 19), -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string png = Encode(c.image);
    ASSERT_GT(png.size(), 33u);
    if (c.colourType >= 0) {
      EXPECT_EQ(png[25], c.colourType);
    }
    if (c.bitDepth >= 0) {
      EXPECT_EQ(png[24], c.bitDepth);
    }
    EXPECT_EQ(StbDecode(png), c.image);
    std::string problems;
    EXPECT_EQ(DecodeWithLibpng(png, &problems), c.image);
    EXPECT_EQ(problems, "");
    if (c.slack >= 0) {
      EXPECT_LE(png.size(), EncodePng(c.image).size() + size_t(c.slack));
    }
  }
}

TEST(CompactPng, PaletteHoldsPartlyTransparentColoursFirstSoTransparencyIsShortest) {
  std::string png = Encode(Colours(16, 3));
  ASSERT_EQ(png[25], 3);
  EXPECT_EQ(ChunkData(png, "PLTE").size(), 16u * 3);
  std::string alphas = ChunkData(png, "tRNS");
  std::sort(alphas.begin(), alphas.end(), [](char a, char b) { return uint8_t(a) < uint8_t(b); });
  EXPECT_EQ(alphas, std::string("\0\x01\x80", 3));
  EXPECT_EQ(ChunkData(Encode(Colours(16, 0)), "tRNS"), "");  // all opaque: no tRNS at all
}

TEST(CompactPng, DescribesWhatItWouldWrite) {
  const size_t kLarge = kSmallImagePixels + 1;  // as for an image past the size where all is tried
  ColourCensus palette, grey;
  olc::Sprite colours = Colours(16, 3), greys = Greys(AllGreys(), 0);
  palette.AddPixels(reinterpret_cast<const unsigned char*>(colours.GetData()), colours.pColData.size());
  grey.AddPixels(reinterpret_cast<const unsigned char*>(greys.GetData()), greys.pColData.size());
  EXPECT_EQ(DescribeCandidates(CandidateFormats(palette, ProfileSpace::kNone, kLarge)), "4-bit palette");
  EXPECT_EQ(DescribeCandidates(CandidateFormats(grey, ProfileSpace::kNone, kLarge)),
            "8-bit palette or 8-bit grey, whichever is smaller");
  // A profile decides the colour family: RGB profiles never go with grey, grey ones only do.
  EXPECT_EQ(DescribeCandidates(CandidateFormats(grey, ProfileSpace::kRgb, kLarge)), "8-bit palette");
  EXPECT_EQ(DescribeCandidates(CandidateFormats(grey, ProfileSpace::kGrey, kLarge)), "8-bit grey");
}

// An ICC profile of that colour space with one tag of made-up data, as libpng accepts it
// (it also wants the compressed profile longer than about 90 bytes).
std::string Profile(const char* space) {
  std::string profile(400, '\0');
  auto put = [&](size_t at, const std::string& bytes) { profile.replace(at, bytes.size(), bytes); };
  put(0, std::string("\0\0\x01\x90", 4));
  put(128, std::string("\0\0\0\1wtpt\0\0\0\x90\0\0\1\0", 16));
  for (size_t i = 144; i < 400; ++i) profile[i] = char(i * i * 31 >> 3);
  put(8, std::string("\x04\x20\0\0", 4));  // version 4.2
  put(12, "mntr");
  put(16, space);
  put(20, "XYZ ");
  put(36, "acsp");
  put(68, std::string("\0\0\xf6\xd6\0\1\0\0\0\0\xd3\x2d", 12));  // D50
  return profile;
}

std::string IccpChunk(const char* space) {
  std::string profile = Profile(space);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  std::string packed(libdeflate_zlib_compress_bound(compressor, profile.size()), '\0');
  packed.resize(libdeflate_zlib_compress(compressor, profile.data(), profile.size(), packed.data(), packed.size()));
  libdeflate_free_compressor(compressor);
  return PngChunk("iCCP", std::string("test\0\0", 6) + packed);
}

// A PNG file of `image` from the default writer with `chunks` inserted after its header.
std::string WithChunks(const olc::Sprite& image, const std::string& chunks) {
  std::vector<unsigned char> png = EncodePng(image);
  std::string file(png.begin(), png.end());
  return file.insert(33, chunks);
}

PngChunks Read(const std::string& file) {
  return ReadColourChunks(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

TEST(PngChunks, OnlyWellFormedColourChunksAreKept) {
  const std::string gama = PngChunk("gAMA", std::string("\0\0\xb1\x8f", 4));
  const std::string srgb = PngChunk("sRGB", std::string("\0", 1));
  const std::string phys = PngChunk("pHYs", std::string("\0\0\x0b\x13\0\0\x0b\x13\1", 9));
  std::string badCrc = PngChunk("cHRM", std::string(32, '\1'));
  badCrc.back() ^= 1;
  struct Row {
    const char* name;
    std::string inserted, kept;
  } rows[] = {
      {"gAMA, sRGB, pHYs", gama + srgb + phys, gama + srgb + phys},
      {"text and time dropped", PngChunk("tEXt", "Author\0me") + gama + PngChunk("tIME", std::string(7, '\1')), gama},
      {"a bad CRC", badCrc + srgb, srgb},
      {"a wrong length", PngChunk("sRGB", std::string(2, '\0')) + phys, phys},
      {"a value out of range", PngChunk("sRGB", "\x04") + PngChunk("gAMA", std::string(4, '\0')), ""},
      {"only the first of a type", gama + PngChunk("gAMA", std::string("\0\1\0\0", 4)), gama},
      {"after PLTE only pHYs", PngChunk("PLTE", std::string(3, '\0')) + gama + phys, phys},
      {"an iCCP of RGB", IccpChunk("RGB "), IccpChunk("RGB ")},
      {"an iCCP of CMYK", IccpChunk("CMYK"), ""},
      {"an iCCP that does not unpack", PngChunk("iCCP", std::string("x\0\0\x78\x9c\xff\xff", 7)), ""},
      {"a length past the end", gama + std::string("\x7f\0\0\0gAMA", 8), gama},
  };
  olc::Sprite image = Colours(3, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PngChunks chunks = Read(WithChunks(image, row.inserted));
    EXPECT_EQ(std::string(chunks.bytes.begin(), chunks.bytes.end()), row.kept);
  }
  EXPECT_EQ(Read(IccpChunk("GRAY")).profile, ProfileSpace::kNone);  // not a PNG file
  EXPECT_EQ(Read(WithChunks(image, IccpChunk("GRAY"))).profile, ProfileSpace::kGrey);
}

TEST(PngChunks, ColourChunksAreWrittenAfterTheHeaderAndDecodeCleanly) {
  const std::string inserted = PngChunk("gAMA", std::string("\0\0\xb1\x8f", 4)) + PngChunk("sRGB", "\x01") +
                               PngChunk("pHYs", std::string("\0\0\x0b\x13\0\0\x0b\x13\1", 9));
  olc::Sprite image = Colours(5, 1);
  std::string png = Encode(image, Read(WithChunks(image, inserted)));
  EXPECT_EQ(PngChunkTypes(png), "IHDR gAMA sRGB pHYs PLTE tRNS IDAT IEND");
  EXPECT_EQ(png.substr(33, inserted.size()), inserted);
  std::string problems;
  EXPECT_EQ(DecodeWithLibpng(png, &problems), image);
  EXPECT_EQ(problems, "");
}

TEST(PngChunks, AProfileKeepsTheOutputInItsColourFamily) {
  std::string problems;
  // Grey pixels under an RGB profile stay in a colour type that may carry it.
  olc::Sprite greys = Greys({0, 255});
  std::string rgb = Encode(greys, Read(WithChunks(greys, IccpChunk("RGB "))));
  EXPECT_EQ(PngChunkTypes(rgb), "IHDR iCCP PLTE IDAT IEND");
  EXPECT_EQ(DecodeWithLibpng(rgb, &problems), greys);
  // A grey profile cannot go with coloured pixels, so it is left out.
  olc::Sprite colours = Colours(5, 0);
  std::string grey = Encode(colours, Read(WithChunks(colours, IccpChunk("GRAY"))));
  EXPECT_EQ(PngChunkTypes(grey), "IHDR PLTE IDAT IEND");
  EXPECT_EQ(DecodeWithLibpng(grey, &problems), colours);
  EXPECT_EQ(problems, "");
}

// `count` distinct colours as Colours() makes them, none grey, the first `translucent` of
// them partly or wholly transparent.
std::vector<olc::Pixel> ColourList(int count, int translucent) {
  const uint8_t alphas[] = {0, 128, 1, 254};
  std::vector<olc::Pixel> colours;
  for (int k = 0; k < count; ++k)
    colours.emplace_back(uint8_t(k), uint8_t(7 * k + 1), uint8_t(200 + (k >> 8) * 20),
                         k < translucent ? alphas[k % 4] : 255);
  return colours;
}

std::vector<olc::Pixel> GreyList(const std::vector<uint8_t>& levels) {
  std::vector<olc::Pixel> colours;
  for (uint8_t v : levels) colours.emplace_back(v, v, v, 255);
  return colours;
}

std::vector<olc::Pixel> Joined(std::vector<olc::Pixel> colours, const std::vector<olc::Pixel>& more) {
  colours.insert(colours.end(), more.begin(), more.end());
  return colours;
}

// Indices 0 to colours.size() - 1, spread so that neighbouring pixels and rows differ, each
// of its colour; every other index has a colour of its own that no pixel uses.
olc::IndexSprite Indexed(const std::vector<olc::Pixel>& colours, int width = 83, int height = 61) {
  olc::IndexSprite image(width, height);
  for (size_t i = 0; i < 256; ++i) image.palette[i] = olc::Pixel(uint8_t(i), 99, uint8_t(255 - i), uint8_t(i));
  for (size_t i = 0; i < colours.size(); ++i) image.palette[i] = colours[i];
  for (size_t i = 0; i < image.indices.size(); ++i) image.indices[i] = uint8_t(i * 7 % colours.size());
  return image;
}

// The indexed encoder writes the RGBA encoder's bytes of the widened image, whichever way it
// goes: indices packed through a table, or widened where a format of more channels is tried.
TEST(CompactPng, IndicesGiveTheBytesTheirWidenedPixelsDo) {
  const olc::Sprite any = Colours(3, 0);
  const PngChunks greyProfile = Read(WithChunks(any, IccpChunk("GRAY")));
  const PngChunks rgbProfile = Read(WithChunks(any, IccpChunk("RGB ")));
  std::vector<olc::Pixel> tenColoursFourTimes;
  for (int i = 0; i < 40; ++i) tenColoursFourTimes.push_back(ColourList(10, 2)[size_t(i % 10)]);
  std::vector<uint8_t> twoHundredGreys;
  for (int v = 1; v <= 200; ++v) twoHundredGreys.push_back(uint8_t(v));
  const olc::Pixel halfGrey(50, 50, 50, 128), shadow(5, 6, 7, 0), nearBlack(1, 1, 1, 0);
  struct IndexedCase {
    const char* name;
    olc::IndexSprite image;
    PngChunks chunks;
    int colourType;  // as in IHDR; -1: any
    int bitDepth;    // -1: any
  };
  const IndexedCase cases[] = {
      {"2 colours", Indexed(ColourList(2, 1)), {}, 3, 1},
      {"4 colours", Indexed(ColourList(4, 2)), {}, 3, 2},
      {"16 colours", Indexed(ColourList(16, 3)), {}, 3, 4},
      {"256 colours", Indexed(ColourList(256, 4)), {}, 3, 8},
      {"40 indices of 10 colours", Indexed(tenColoursFourTimes), {}, 3, 4},
      {"one colour", Indexed({olc::Pixel(9, 8, 7, 255)}), {}, 3, 1},
      {"black and white", Indexed(GreyList({0, 255})), {}, 0, 1},
      {"grey in 4 levels and the blank", Indexed(Joined(GreyList({85, 170, 255}), {olc::BLANK})), {}, 0, 2},
      {"grey in 16 levels", Indexed(GreyList({0, 17, 34, 119, 255})), {}, 0, 4},
      {"grey in all levels", Indexed(GreyList(AllGreys())), {}, -1, 8},
      {"grey in 200 levels and the blank", Indexed(Joined(GreyList(twoHundredGreys), {olc::BLANK})), {}, -1, 8},
      // Opaque black cannot be told from the blank by a key; a translucent grey needs alpha.
      {"grey, opaque black and the blank", Indexed(Joined(GreyList({0, 85}), {olc::BLANK})), {}, 3, 2},
      {"grey, partly transparent", Indexed(Joined(GreyList({100, 200}), {halfGrey})), {}, 3, 2},
      {"transparent colours besides the blank", Indexed({olc::BLANK, shadow, nearBlack, shadow, olc::BLANK}), {}, 3, 2},
      {"all blank", Indexed({olc::BLANK, olc::BLANK}), {}, 0, 1},
      {"a grey profile on colours", Indexed(ColourList(5, 1)), greyProfile, 3, 4},
      {"a grey profile on grey", Indexed(GreyList({0, 255})), greyProfile, 0, 1},
      {"a grey profile on partly transparent grey", Indexed(Joined(GreyList({100, 200}), {halfGrey})), greyProfile, 4,
       8},
      {"an RGB profile on grey", Indexed(GreyList({0, 255})), rgbProfile, 3, 1},
      {"a small patch of 16 colours", Indexed(ColourList(16, 3), 23, 19), {}, -1, -1},
      {"a small patch of grey and the blank", Indexed(Joined(GreyList({0, 255}), {olc::BLANK}), 40, 30), {}, -1, -1},
      {"a single pixel", Indexed({olc::Pixel(1, 2, 3, 4)}, 1, 1), {}, -1, -1},
  };
  for (const IndexedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const olc::Sprite widened = c.image.Widened();
    const std::vector<unsigned char> png = EncodeCompactPng(c.image, c.chunks);
    ASSERT_GT(png.size(), 33u);
    EXPECT_TRUE(png == EncodeCompactPng(reinterpret_cast<const unsigned char*>(widened.GetData()),
                                        uint32_t(widened.width), uint32_t(widened.height), c.chunks));
    if (c.colourType >= 0) {
      EXPECT_EQ(png[25], c.colourType);
    }
    if (c.bitDepth >= 0) {
      EXPECT_EQ(png[24], c.bitDepth);
    }
    EXPECT_EQ(StbDecode(std::string(png.begin(), png.end())), widened);
  }
  EXPECT_TRUE(EncodeCompactPng(olc::IndexSprite()).empty());
}

}  // namespace
