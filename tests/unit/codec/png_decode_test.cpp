// The plain PNG decoder against stb's: the same sheet, or the same refusal, on every file.
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/png_decode.h"
#include "codec/sheet_decode.h"
#include "olc/index_sprite.h"
#include "olc/sprite.h"
#include "test_support.h"

namespace {

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string Zlib(const std::string& raw) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  std::string out(libdeflate_zlib_compress_bound(c, raw.size()), '\0');
  out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// A PNG file made chunk by chunk, each with its CRC unless told otherwise.
struct PngFile {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  PngFile& Chunk(const std::string& type, const std::string& body, bool goodCrc = true) {
    std::string typed = type + body;
    uint32_t crc = libdeflate_crc32(0, typed.data(), typed.size());
    bytes += Be32(uint32_t(body.size())) + typed + Be32(goodCrc ? crc : ~crc);
    return *this;
  }
  PngFile& Header(uint32_t w, uint32_t h, int depth, int colour, int interlace = 0) {
    return Chunk("IHDR", Be32(w) + Be32(h) + std::string{char(depth), char(colour), 0, 0, char(interlace)});
  }
  PngFile& End() { return Chunk("IEND", ""); }
};

// Rows of random bytes, each after a filter type (0 to 4 in turn): whatever they unfilter
// to, both decoders must make the same of it. The first row is unfiltered, so its first
// bytes are the first pixel's samples.
std::string RandomRows(size_t rowBytes, size_t height, std::mt19937& random) {
  std::string rows;
  for (size_t y = 0; y < height; ++y) {
    rows += char(y % 5);
    for (size_t i = 0; i < rowBytes; ++i) rows += char(random() & 0xff);
  }
  return rows;
}

std::string Why(const std::optional<Failure>& failure) { return failure ? failure->reason : "decoded"; }

// The colour type in a PNG file's header.
int ColourType(const std::string& file) { return file.size() > 25 ? uint8_t(file[25]) : -1; }

// Decodes `file` with the loader and with stb alone and expects the same outcome, and the
// indexed decode to read exactly the grey and palette files the plain decoder reads, to the
// same pixels; returns whether the plain decoder read it.
bool ExpectSameAsStb(const std::string& file, const std::string& what) {
  const auto* data = reinterpret_cast<const unsigned char*>(file.data());
  olc::Sprite ours, stb, plain;
  std::optional<Failure> oursFailed = DecodeSheet(data, file.size(), &ours);
  std::optional<Failure> stbFailed = DecodeSheetWithStb(data, file.size(), &stb);
  EXPECT_EQ(Why(oursFailed), Why(stbFailed)) << what;
  if (!oursFailed && !stbFailed) {
    EXPECT_EQ(ours.width, stb.width) << what;
    EXPECT_EQ(ours.height, stb.height) << what;
    EXPECT_TRUE(ours.pColData.size() == stb.pColData.size() &&
                std::memcmp(ours.GetData(), stb.GetData(), ours.pColData.size() * 4) == 0)
        << what << ": pixels differ";
  }
  const bool plainRead = DecodePlainPng(data, file.size(), &plain);
  olc::IndexSprite indexed;
  const bool indexedRead = DecodeIndexedSheet(data, file.size(), &indexed);
  const int colour = ColourType(file);
  EXPECT_EQ(indexedRead, plainRead && !oursFailed && (colour == 0 || colour == 3)) << what;
  if (indexedRead) {
    EXPECT_EQ(indexed.Widened(), ours) << what << ": indexed pixels differ";
  } else {
    EXPECT_TRUE(indexed.width == 0 && indexed.height == 0 && indexed.indices.empty()) << what;
  }
  return plainRead;
}

struct Form {
  int colour;
  int depth;
  int channels;
};

TEST(PlainPngDecode, EveryFormGivesStbsPixels) {
  const Form forms[] = {{0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {3, 1, 1}, {3, 2, 1},
                        {3, 4, 1}, {3, 8, 1}, {2, 8, 3}, {4, 8, 2}, {6, 8, 4}};
  std::mt19937 random(24);
  for (const Form& form : forms) {
    for (uint32_t width : {1u, 3u, 7u, 13u, 64u}) {
      // No tRNS; a colour key (grey, RGB) or an alpha table (palette); a palette shorter
      // than the indices reach, whose missing entries stb reads as transparent black.
      for (int variant = 0; variant < 3; ++variant) {
        const uint32_t height = 11;
        const size_t rowBytes = (size_t(width) * form.channels * form.depth + 7) / 8;
        const std::string rows = RandomRows(rowBytes, height, random);
        PngFile png;
        png.Header(width, height, form.depth, form.colour);
        if (form.colour == 3) {
          const int entries = variant == 2 ? (1 << form.depth) / 2 + 1 : 1 << form.depth;
          std::string palette, alphas;
          for (int i = 0; i < entries * 3; ++i) palette += char(random());
          for (int i = 0; i < entries / 2 + 1; ++i) alphas += char(random());
          png.Chunk("PLTE", palette);
          if (variant > 0) png.Chunk("tRNS", alphas);
        } else if (variant > 0 && form.channels % 2 == 1) {
          // The first pixel's samples as the key, so that some pixels match it.
          std::string key;
          for (int k = 0; k < form.channels; ++k) {
            const unsigned sample = form.depth == 8 ? uint8_t(rows[1 + k]) : uint8_t(rows[1]) >> (8 - form.depth);
            key += std::string{0, char(sample)};
          }
          png.Chunk("tRNS", key);
        }
        png.Chunk("IDAT", Zlib(rows)).End();
        const std::string what = "colour " + std::to_string(form.colour) + ", " + std::to_string(form.depth) +
                                 " bits, width " + std::to_string(width) + ", variant " + std::to_string(variant);
        EXPECT_TRUE(ExpectSameAsStb(png.bytes, what)) << what;
      }
    }
  }
}

// Each index's colour is what the sheet's decode makes of that sample value, in a row that
// holds every value: grey with a colour key, palettes short of the depth with alphas.
TEST(PlainPngDecode, EveryIndexHasTheColourItsSampleDecodesTo) {
  std::mt19937 random(5);
  for (int colour : {0, 3}) {
    for (int depth : {1, 2, 4, 8}) {
      const uint32_t values = 1u << depth;
      std::string row(size_t((values * depth + 7) / 8 + 1), '\0');
      for (uint32_t v = 0; v < values; ++v) row[1 + v * depth / 8] |= char(v << (8 - depth - v * depth % 8));
      PngFile png;
      png.Header(values, 1, depth, colour);
      if (colour == 3) {
        const uint32_t entries = values / 2 + 1;
        std::string palette, alphas;
        for (uint32_t i = 0; i < entries * 3; ++i) palette += char(random());
        for (uint32_t i = 0; i < entries / 2 + 1; ++i) alphas += char(random());
        png.Chunk("PLTE", palette).Chunk("tRNS", alphas);
      } else {
        png.Chunk("tRNS", std::string{0, char(values / 2)});
      }
      png.Chunk("IDAT", Zlib(row)).End();
      const std::string what = "colour " + std::to_string(colour) + ", " + std::to_string(depth) + " bits";
      const auto* data = reinterpret_cast<const unsigned char*>(png.bytes.data());
      olc::Sprite sheet;
      olc::IndexSprite indexed;
      ASSERT_FALSE(DecodeSheet(data, png.bytes.size(), &sheet)) << what;
      ASSERT_TRUE(DecodeIndexedSheet(data, png.bytes.size(), &indexed)) << what;
      for (uint32_t v = 0; v < 256; ++v) {
        EXPECT_EQ(indexed.palette[v], v < values ? sheet.GetPixel(int32_t(v), 0) : olc::BLANK) << what << ", " << v;
        if (v < values) {
          EXPECT_EQ(indexed.indices[v], v) << what;
        }
      }
      const auto firstBlank = std::find(indexed.palette.begin(), indexed.palette.end(), olc::BLANK);
      EXPECT_EQ(indexed.blank, firstBlank == indexed.palette.end() ? 0 : firstBlank - indexed.palette.begin()) << what;
    }
  }
}

// Files the plain decoder leaves to stb, and files both refuse.
TEST(PlainPngDecode, OtherFormsAndBrokenFilesGoToStb) {
  std::mt19937 random(7);
  const std::string rows8 = RandomRows(4 * 9, 6, random);
  const std::string zlib = Zlib(rows8);
  struct Case {
    std::string what;
    std::string file;
  };
  std::vector<Case> cases = {
      {"interlaced", PngFile().Header(9, 6, 8, 6, 1).Chunk("IDAT", Zlib(RandomRows(40, 20, random))).End().bytes},
      {"16-bit grey", PngFile().Header(9, 6, 16, 0).Chunk("IDAT", Zlib(RandomRows(18, 6, random))).End().bytes},
      {"4-bit grey + alpha", PngFile().Header(9, 6, 4, 4).Chunk("IDAT", Zlib(RandomRows(9, 6, random))).End().bytes},
      {"Apple CgBI", PngFile().Chunk("CgBI", "1234").Header(9, 6, 8, 6).Chunk("IDAT", zlib).End().bytes},
      {"filter type 5",
       PngFile().Header(9, 6, 8, 6).Chunk("IDAT", Zlib(std::string(1, '\5') + rows8.substr(1))).End().bytes},
      {"too little data", PngFile().Header(9, 7, 8, 6).Chunk("IDAT", zlib).End().bytes},
      {"unknown critical chunk", PngFile().Header(9, 6, 8, 6).Chunk("ABCD", "x").Chunk("IDAT", zlib).End().bytes},
      {"tRNS after IDAT", PngFile()
                              .Header(9, 6, 8, 2)
                              .Chunk("IDAT", Zlib(RandomRows(27, 6, random)))
                              .Chunk("tRNS", "\0\1\0\2\0\3")
                              .End()
                              .bytes},
      {"tRNS on RGBA", PngFile().Header(9, 6, 8, 6).Chunk("tRNS", "\0\1\0\2\0\3").Chunk("IDAT", zlib).End().bytes},
      {"palette without PLTE", PngFile().Header(9, 6, 8, 3).Chunk("IDAT", Zlib(RandomRows(9, 6, random))).End().bytes},
      {"no IDAT", PngFile().Header(9, 6, 8, 6).End().bytes},
      {"preset dictionary", PngFile().Header(9, 6, 8, 6).Chunk("IDAT", "\x78\xbb" + zlib.substr(2)).End().bytes},
      {"no Adler-32", PngFile().Header(9, 6, 8, 6).Chunk("IDAT", zlib.substr(0, zlib.size() - 4)).End().bytes},
      {"ancillary chunk before IHDR", PngFile().Chunk("tEXt", "a").Header(9, 6, 8, 6).Chunk("IDAT", zlib).End().bytes},
      {"two IHDR", PngFile().Header(9, 6, 8, 6).Header(9, 6, 8, 6).Chunk("IDAT", zlib).End().bytes},
  };
  for (const Case& c : cases) EXPECT_FALSE(ExpectSameAsStb(c.file, c.what)) << c.what;
}

// What stb accepts around the pixels: bad CRCs, a wrong Adler-32, data split over IDAT
// chunks (empty ones too), ancillary chunks anywhere, a PLTE after the data.
TEST(PlainPngDecode, ChunksStbToleratesAreToleratedAlike) {
  std::mt19937 random(9);
  const std::string rows = RandomRows(5, 8, random);
  std::string zlib = Zlib(rows);
  std::string badAdler = zlib;
  badAdler.back() = char(~badAdler.back());
  const std::string palette(16 * 3, '\x40');
  struct Case {
    std::string what;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"bad CRCs", PngFile().Header(10, 8, 4, 3).Chunk("PLTE", palette, false).Chunk("IDAT", zlib, false).End().bytes},
      {"wrong Adler-32", PngFile().Header(10, 8, 4, 3).Chunk("PLTE", palette).Chunk("IDAT", badAdler).End().bytes},
      {"split data", PngFile()
                         .Header(10, 8, 4, 3)
                         .Chunk("PLTE", palette)
                         .Chunk("IDAT", zlib.substr(0, 1))
                         .Chunk("IDAT", "")
                         .Chunk("tIME", "1234567")
                         .Chunk("IDAT", zlib.substr(1, 9))
                         .Chunk("IDAT", zlib.substr(10))
                         .End()
                         .bytes},
      {"PLTE twice, the second after the data", PngFile()
                                                    .Header(10, 8, 4, 3)
                                                    .Chunk("PLTE", palette)
                                                    .Chunk("tRNS", "\1\2\3")
                                                    .Chunk("IDAT", zlib)
                                                    .Chunk("PLTE", std::string(5 * 3, '\x7f'))
                                                    .End()
                                                    .bytes},
  };
  for (const Case& c : cases) EXPECT_TRUE(ExpectSameAsStb(c.file, c.what)) << c.what;
}

// Data that inflates past the image's rows (zeros some encoders pad with, or a bomb of
// 64 MiB behind a few pixels) is left to stb, which refuses it; the plain decoder stops
// inflating at the image's end.
TEST(PlainPngDecode, DataPastTheImageIsRefusedAsByStb) {
  std::mt19937 random(3);
  const std::string rows = RandomRows(4 * 8, 8, random);
  for (size_t extra : {size_t(1), size_t(100), size_t(64) << 20}) {
    PngFile png;
    png.Header(8, 8, 8, 6).Chunk("IDAT", Zlib(rows + std::string(extra, '\0'))).End();
    const std::string what = std::to_string(extra) + " bytes past the image";
    EXPECT_FALSE(ExpectSameAsStb(png.bytes, what)) << what;
    olc::Sprite sheet;
    EXPECT_TRUE(DecodeSheet(reinterpret_cast<const unsigned char*>(png.bytes.data()), png.bytes.size(), &sheet))
        << what;
  }
}

// The fixtures, the fuzz seeds (their image, after the fuzzer's 6-byte prefix) and the
// examples, whatever their format.
TEST(PlainPngDecode, FixturesSeedsAndExamplesDecodeAsWithStb) {
  namespace fs = std::filesystem;
  const fs::path source = TESSAROW_SOURCE;
  const fs::path seeds = source / "fuzz" / "seeds";
  size_t files = 0, plain = 0;
  for (const fs::path& folder :
       {fs::path(TESSAROW_FIXTURES), fs::path(TESSAROW_FIXTURES) / "fuzz", seeds, source / "examples"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::string bytes = testing_support::ReadBytes(entry.path().string());
      if (folder == seeds) bytes.erase(0, 6);
      if (ExpectSameAsStb(bytes, entry.path().string())) ++plain;
      ++files;
    }
  }
  EXPECT_GT(files, 40u);
  EXPECT_GT(plain, 8u);
}

}  // namespace
