// Our PNG writer must give exactly the bytes of stb's, on every kind of image, whichever
// filter code and however many threads it uses.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/png_writer.h"
#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "stb_image.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Image {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

using Bytes = std::vector<unsigned char>;

// Where two files first differ, so that a failure says more than "they differ".
std::string Difference(const Bytes& ours, const Bytes& stb) {
  size_t at = 0;
  while (at < ours.size() && at < stb.size() && ours[at] == stb[at]) ++at;
  if (at == ours.size() && at == stb.size()) return "";
  return "ours " + std::to_string(ours.size()) + " bytes, stb's " + std::to_string(stb.size()) +
         ", first difference at byte " + std::to_string(at);
}

struct Variant {
  const char* name;
  PngWriterOptions options;
};

std::vector<Variant> Variants() {
  PngWriterOptions portable, threads, simd;
  portable.filterCode = FilterCode::kPortable;
  portable.filterThreads = 0;
  simd.filterThreads = 0;
  threads.filterThreads = 3;
  return {{"simd", simd}, {"portable", portable}, {"3 threads", threads}, {"defaults", {}}};
}

void ExpectStbBytes(const Image& image) {
  SCOPED_TRACE(image.name + " " + std::to_string(image.width) + " x " + std::to_string(image.height));
  ASSERT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4);
  const Bytes stb = StbEncodePng(image.rgba.data(), image.width, image.height);
  ASSERT_FALSE(stb.empty());
  for (const Variant& variant : Variants()) {
    const Bytes ours = EncodeRgbaPng(image.rgba.data(), image.width, image.height, variant.options);
    EXPECT_EQ(Difference(ours, stb), "") << variant.name;
  }
}

Image Make(std::string name, int width, int height, const std::function<uint32_t(int x, int y)>& pixel) {
  Image image{std::move(name), width, height, {}};
  image.rgba.reserve(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixel(x, y);
      for (int c = 0; c < 4; ++c) image.rgba.push_back(uint8_t(p >> (8 * c)));
    }
  return image;
}

uint32_t Noise(uint64_t n) {
  n = (n + 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
  n ^= n >> 31;
  n *= 0x94D049BB133111EBull;
  return uint32_t(n ^ (n >> 29));
}

// Pixel art: a few palette colours in horizontal runs, transparent around them.
uint32_t Art(int x, int y) {
  static const uint32_t palette[] = {0, 0xFF203040, 0xFF8090A0, 0xFFFFFFFF, 0x80102030, 0};
  return palette[(x / 7 + y / 5 + (x * y) / 97) % 6];
}

// The image in `file` after its first `skip` bytes, decoded; no pixels when it cannot be.
Image FromFile(const fs::path& file, size_t skip) {
  const std::string bytes = testing_support::ReadBytes(file);
  olc::Sprite sheet;
  const bool loaded = bytes.size() > skip && !DecodeSheet(reinterpret_cast<const unsigned char*>(bytes.data()) + skip,
                                                          bytes.size() - skip, &sheet);
  Image image{file.filename().string(), sheet.width, sheet.height, {}};
  if (!loaded) return image;
  const auto* pixels = reinterpret_cast<const uint8_t*>(sheet.GetData());
  image.rgba.assign(pixels, pixels + sheet.pColData.size() * 4);
  return image;
}

TEST(PngWriter, WritesStbsBytesOnEveryKindOfImage) {
  const std::vector<Image> images = {
      Make("one pixel", 1, 1, [](int, int) { return 0x80FF4020u; }),
      Make("one column", 1, 300, [](int, int y) { return uint32_t(y) * 0x01020304u; }),
      Make("one row", 300, 1, [](int x, int) { return uint32_t(x) * 0x04030201u; }),
      Make("odd width", 3, 5, [](int x, int y) { return Noise(uint64_t(x + 3 * y)) | 0xFF000000u; }),
      Make("odd width", 13, 9, [](int x, int y) { return Art(x, y); }),
      Make("odd width", 17, 31, [](int x, int y) { return uint32_t(x * 16 + y) * 0x00010101u | 0xFF000000u; }),
      Make("odd width", 33, 7, [](int x, int y) { return Noise(uint64_t(x / 2 + 100 * y)); }),
      Make("flat", 64, 64, [](int, int) { return 0xFF336699u; }),
      Make("transparent", 200, 100, [](int, int) { return 0u; }),
      Make("noise, stored", 64, 64, [](int x, int y) { return Noise(uint64_t(x + 64 * y)); }),
      Make("gradient", 256, 64, [](int x, int y) { return uint32_t(x) | uint32_t(y * 4) << 8 | 0xFF000000u; }),
      Make("diagonal gradient", 101, 77, [](int x, int y) { return uint32_t((x + y) & 0xff) * 0x01010101u; }),
      Make("pixel art, long runs", 512, 256, Art),
      // Rows of noise repeating every few rows, so that the only matches lie 32766, 32767
      // (the furthest allowed) and 32769 bytes back.
      Make("matches 32766 back", 1365, 14, [](int x, int y) { return Noise(uint64_t(x + 5000 * (y % 6))); }),
      Make("matches 32767 back", 1170, 16, [](int x, int y) { return Noise(uint64_t(x + 5000 * (y % 7))); }),
      Make("matches 32769 back", 910, 20, [](int x, int y) { return Noise(uint64_t(x + 5000 * (y % 9))); }),
      Make("repeated rows", 90, 90, [](int x, int y) { return y % 3 ? Noise(uint64_t(x)) : Art(x, y); }),
      Make("rows of 36000 bytes", 9000, 6, [](int x, int y) { return Art(x, y) ^ uint32_t(y % 2 ? 0 : x % 3); }),
      Make("noise between runs", 400, 120,
           [](int x, int y) { return x % 50 < 10 ? Noise(uint64_t(x + 400 * y)) : 0xFF000000u | uint32_t(y); }),
  };
  for (const Image& image : images) ExpectStbBytes(image);
}

TEST(PngWriter, WritesStbsBytesOnTheSampleSheetAndTheFuzzSeeds) {
  // A fuzz seed starts with the direction string and the frame height, 6 bytes.
  std::vector<std::pair<fs::path, size_t>> files = {{fs::path(TESSAROW_FIXTURES) / "../../examples/walk-nwse.png", 0},
                                                    {fs::path(TESSAROW_FIXTURES) / "rgba16.png", 0}};
  for (const auto& entry : fs::directory_iterator(fs::path(TESSAROW_FIXTURES) / "../../fuzz/seeds"))
    files.emplace_back(entry.path(), 6);
  int decoded = 0;
  for (const auto& [file, skip] : files) {
    Image image = FromFile(file, skip);
    if (image.rgba.empty()) continue;
    ++decoded;
    ExpectStbBytes(image);
  }
  EXPECT_GE(decoded, 20);
}

// Rows are filtered into a ring of a few MiB that the compressor reads round and round:
// images larger than it, of short rows and of rows so long that the ring holds only a few.
TEST(PngWriter, WritesStbsBytesOnImagesLargerThanItsRing) {
  const std::vector<Image> images = {
      Make("pixel art", 1100, 1200, Art),
      Make("noise, stored", 1100, 1200, [](int x, int y) { return Noise(uint64_t(x + 1100 * y)); }),
      Make("rows repeating further back than a piece", 1000, 1300,
           [](int x, int y) { return (y / 9) % 40 == 0 ? Noise(uint64_t(x + 1000 * (y % 9))) : Art(x, y); }),
      Make("rows of 1.2 MB", 300000, 7, [](int x, int y) { return Art(x, y) ^ uint32_t(x % 5 == y); }),
  };
  for (const Image& image : images) ExpectStbBytes(image);
}

// stb sums a row's filter scores in an int; on a row of more than 16 MiB the sums wrap, and
// its choice follows the wrapped values: here the unfiltered row (every byte 0x80, which
// scores 128 a byte) wraps negative and wins over the filters that score 0.
TEST(PngWriter, FollowsStbsScoresWhereTheyWrap) {
  const int width = (1 << 22) + 1000;
  Image row{"row of 0x80", width, 1, std::vector<uint8_t>(size_t(width) * 4, 0x80)};
  for (const Variant& variant : Variants()) {
    const Bytes ours = EncodeRgbaPng(row.rgba.data(), width, 1, variant.options);
    // One IDAT chunk after the signature and IHDR: its length, its type, then the zlib stream.
    ASSERT_GT(ours.size(), 57u);
    const int zlibBytes = int(ours[33]) << 24 | int(ours[34]) << 16 | int(ours[35]) << 8 | int(ours[36]);
    int length = 0;
    char* filtered = stbi_zlib_decode_malloc(reinterpret_cast<const char*>(ours.data()) + 41, zlibBytes, &length);
    ASSERT_NE(filtered, nullptr) << variant.name;
    EXPECT_EQ(length, width * 4 + 1) << variant.name;
    EXPECT_EQ(filtered[0], 0) << variant.name << ": filter type";
    stbi_image_free(filtered);
  }
  // The sanitizer build stops at stb's overflow.
#if !defined(__SANITIZE_ADDRESS__)
  ExpectStbBytes(row);
#endif
}

TEST(PngWriter, RefusesImagesWithoutPixels) {
  const uint8_t pixel[4] = {};
  EXPECT_TRUE(EncodeRgbaPng(pixel, 0, 1).empty());
  EXPECT_TRUE(EncodeRgbaPng(pixel, 1, 0).empty());
  EXPECT_TRUE(EncodeRgbaPng(pixel, -1, 1).empty());
}

// Random images of every shape: palettes, runs, alpha patterns. The seed is printed on a
// failure; TESSAROW_PNG_SEED repeats a run.
TEST(PngWriter, WritesStbsBytesOnRandomImages) {
  const char* given = std::getenv("TESSAROW_PNG_SEED");
  const uint64_t seed = given ? std::strtoull(given, nullptr, 10) : std::random_device{}();
  SCOPED_TRACE("TESSAROW_PNG_SEED=" + std::to_string(seed));
  std::mt19937_64 random(seed);
  auto below = [&](uint32_t n) { return uint32_t(random() % n); };
  for (int n = 0; n < 300; ++n) {
    const int width = 1 + int(below(n % 10 == 0 ? 700 : 90));
    const int height = 1 + int(below(n % 10 == 0 ? 60 : 90));
    std::vector<uint32_t> palette(1 + below(n % 3 == 0 ? 200 : 16));
    const int alphaKind = int(below(3));  // opaque, 0 or 255, anything
    for (uint32_t& colour : palette) {
      colour = uint32_t(random()) & 0xFFFFFF;
      uint32_t alpha = alphaKind == 0 ? 255 : alphaKind == 1 ? (below(2) ? 255 : 0) : below(256);
      colour = alpha ? colour | alpha << 24 : 0;
    }
    const uint32_t meanRun = 1 + below(n % 4 == 0 ? 400 : 20);
    const uint32_t rowRepeat = below(4);  // sometimes copy the row above
    Image image{"random image " + std::to_string(n), width, height, {}};
    image.rgba.resize(size_t(width) * size_t(height) * 4);
    uint32_t colour = palette[0], run = 0;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = image.rgba.data() + size_t(y) * size_t(width) * 4;
      if (y > 0 && rowRepeat > 0 && below(rowRepeat + 1) > 0) {
        std::copy(row - size_t(width) * 4, row, row);
        continue;
      }
      for (int x = 0; x < width; ++x) {
        if (run-- == 0) {
          colour = palette[below(uint32_t(palette.size()))];
          run = below(2 * meanRun);
        }
        for (int c = 0; c < 4; ++c) row[4 * x + c] = uint8_t(colour >> (8 * c));
      }
    }
    ExpectStbBytes(image);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

}  // namespace
