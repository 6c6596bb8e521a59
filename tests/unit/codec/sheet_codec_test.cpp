#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "olc/image_loader.h"
#include "olc/sprite.h"
#include "stb_image.h"
#include "stb_image_write.h"
#include "test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;

// The reason of a failure, empty on success: streamed into a failed assertion, it says why.
std::string Why(const std::optional<Failure>& failure) { return failure ? failure->reason : ""; }

class SheetCodec : public ::testing::Test {
 protected:
  void SetUp() override { olc::Sprite::loader = std::make_unique<olc::ImageLoader_STB>(); }
  TempDir dir;
};

// Every channel distinct, alpha from {0, 128, 255} and more.
olc::Sprite MixedSheet(int w, int h) {
  olc::Sprite s = testing_support::PatternSheet(w, h);
  const uint8_t alphas[] = {0, 128, 255, 1, 254};
  for (int i = 0; i < w * h; ++i) s.pColData[size_t(i)].a = alphas[i % 5];
  return s;
}

uint32_t BigEndian(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

TEST_F(SheetCodec, SaveWritesExactlyTheBytesOfStbsPngWriter) {
  olc::Sprite canvas = MixedSheet(37, 21);
  ASSERT_EQ(canvas.SaveToFile(dir / "ours.png"), olc::OK);
  ASSERT_EQ(stbi_write_png((dir / "stb.png").c_str(), 37, 21, 4, canvas.GetData(), 37 * 4), 1);
  EXPECT_EQ(ReadBytes(dir / "ours.png"), ReadBytes(dir / "stb.png"));
}

TEST_F(SheetCodec, SavedFileIsAnRgba8PngOfTheCanvasWhateverItsExtension) {
  olc::Sprite canvas = MixedSheet(300, 7);
  ASSERT_EQ(canvas.SaveToFile(dir / "hero.bmp"), olc::OK);
  std::string png = ReadBytes(dir / "hero.bmp");
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian(png, 16), 300u);
  EXPECT_EQ(BigEndian(png, 20), 7u);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 6);  // colour type RGBA
  EXPECT_EQ(png[28], 0);  // not interlaced

  olc::Sprite back;
  ASSERT_EQ(back.LoadFromFile(dir / "hero.bmp"), olc::OK);
  EXPECT_EQ(back, canvas);
}

TEST_F(SheetCodec, FilesWithoutAlphaLoadFullyOpaque) {
  const unsigned char grey[] = {0, 77, 255, 13};
  const unsigned char rgb[] = {1, 2, 3, 250, 251, 252};
  ASSERT_EQ(stbi_write_png((dir / "grey.png").c_str(), 2, 2, 1, grey, 2), 1);
  ASSERT_EQ(stbi_write_bmp((dir / "rgb.bmp").c_str(), 2, 1, 3, rgb), 1);

  olc::Sprite g, c;
  ASSERT_EQ(g.LoadFromFile(dir / "grey.png"), olc::OK);
  ASSERT_EQ(c.LoadFromFile(dir / "rgb.bmp"), olc::OK);
  EXPECT_EQ(g.GetPixel(1, 0), olc::Pixel(77, 77, 77, 255));
  EXPECT_EQ(g.GetPixel(1, 1), olc::Pixel(13, 13, 13, 255));
  EXPECT_EQ(c.GetPixel(0, 0), olc::Pixel(1, 2, 3, 255));
  EXPECT_EQ(c.GetPixel(1, 0), olc::Pixel(250, 251, 252, 255));
}

TEST_F(SheetCodec, SixteenBitPngKeepsTheHighByteOfEachChannel) {
  olc::Sprite s;
  ASSERT_EQ(s.LoadFromFile(TESSAROW_FIXTURES "/rgba16.png"), olc::OK);
  ASSERT_EQ(s.width, 2);
  ASSERT_EQ(s.height, 1);
  EXPECT_EQ(s.GetPixel(0, 0), olc::Pixel(0x12, 0xAB, 0xFF, 0xFF));
  EXPECT_EQ(s.GetPixel(1, 0), olc::Pixel(0x00, 0x80, 0x00, 0x7F));
}

// The filtered rows (filter 0) of `sheet` as 8- or 16-bit RGBA samples, a 16-bit sample
// being its 8-bit value twice; interlaced, the seven passes of Adam7 one after another.
std::string RgbaRows(const olc::Sprite& sheet, int depth, bool interlaced) {
  static const int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static const int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  std::string rows;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const int x0 = interlaced ? kStart[pass][0] : 0, y0 = interlaced ? kStart[pass][1] : 0;
    const int dx = interlaced ? kStep[pass][0] : 1, dy = interlaced ? kStep[pass][1] : 1;
    if (x0 >= sheet.width) continue;
    for (int y = y0; y < sheet.height; y += dy) {
      rows += '\0';
      for (int x = x0; x < sheet.width; x += dx) {
        const olc::Pixel p = sheet.GetPixel(x, y);
        for (uint8_t sample : {p.r, p.g, p.b, p.a}) rows.append(size_t(depth / 8), char(sample));
      }
    }
  }
  return rows;
}

// A PNG's data may not inflate past what its header needs, whatever the form stb reads it
// in: stb would grow its buffer for as long as the data goes on. Up to that, it reads as
// before.
TEST_F(SheetCodec, PngDataInflatingPastItsSizeIsRefused) {
  const olc::Sprite sheet = MixedSheet(13, 11);
  struct Case {
    const char* what;
    int depth;
    bool interlaced;
  } cases[] = {
      {"8-bit", 8, false},
      {"16-bit", 16, false},
      {"interlaced", 8, true},
      {"interlaced 16-bit", 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rows = RgbaRows(sheet, c.depth, c.interlaced);
    const std::string exact = testing_support::PngOfRows(13, 11, c.depth, 6, c.interlaced, rows);
    olc::Sprite read;
    ASSERT_EQ(Why(DecodeSheet(reinterpret_cast<const unsigned char*>(exact.data()), exact.size(), &read)), "");
    EXPECT_EQ(read, sheet);

    // 16 MiB of zeros after the rows: about 16 KiB of deflate.
    const std::string bomb =
        testing_support::PngOfRows(13, 11, c.depth, 6, c.interlaced, rows + std::string(16 << 20, '\0'));
    olc::Sprite refused(2, 2);
    EXPECT_EQ(Why(DecodeSheet(reinterpret_cast<const unsigned char*>(bomb.data()), bomb.size(), &refused)),
              "its data inflates to more than 13 x 11 pixels need");
    EXPECT_EQ(refused.width, 0);
  }
}

TEST_F(SheetCodec, LoadFailuresLeaveAnEmptySheetAndSayWhy) {
  testing_support::WriteBytes(dir / "junk.png", "\x89PNG\r\n\x1a\nnot really");
  struct Case {
    std::string file;
    olc::rcode code;
    std::string reason;
  } cases[] = {
      {dir / "missing.png", olc::NO_FILE, "no such file"},
      {dir.path(), olc::FAIL, "is a directory"},
      {dir / "junk.png", olc::FAIL, "not a readable image"},
  };
  for (const Case& c : cases) {
    olc::Sprite s(2, 2);
    EXPECT_EQ(Why(LoadSheet(c.file, &s)), c.reason) << c.file;
    olc::Sprite loaded(2, 2);
    EXPECT_EQ(loaded.LoadFromFile(c.file), c.code) << c.file;
    EXPECT_EQ(loaded.width, 0) << c.file;
    EXPECT_TRUE(s.pColData.empty()) << c.file;
    EXPECT_EQ(s.width, 0) << c.file;  // never a size without pixels
    EXPECT_EQ(s.height, 0) << c.file;
  }
}

TEST_F(SheetCodec, SaveFailuresReturnFailAndSayWhy) {
  olc::Sprite canvas = MixedSheet(2, 2);
  EXPECT_EQ(canvas.SaveToFile(""), olc::FAIL);
  EXPECT_EQ(Why(SaveSheet(canvas, "")), "empty file name");
  EXPECT_EQ(canvas.SaveToFile(dir / "no-such-folder" / "a.png"), olc::FAIL);
  EXPECT_EQ(Why(SaveSheet(canvas, dir / "no-such-folder" / "a.png")), "no such file or directory");
}

// A pipe has no size to read up front; it is read to its end in growing steps.
TEST_F(SheetCodec, SheetFromAPipeLoadsWhole) {
  olc::Sprite sheet(300, 200);  // noise, so that the PNG is several pipe buffers long
  uint32_t noise = 1;
  for (olc::Pixel& p : sheet.pColData) {
    noise = noise * 1664525u + 1013904223u;
    p = olc::Pixel(uint8_t(noise >> 24), uint8_t(noise >> 16), uint8_t(noise >> 8), uint8_t(noise >> 4));
  }
  std::vector<unsigned char> png = EncodePng(sheet);
  ASSERT_GT(png.size(), size_t(1) << 17);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::thread writer([&] { testing_support::WriteBytes(dir / "pipe", std::string(png.begin(), png.end())); });
  olc::Sprite back;
  EXPECT_EQ(Why(LoadSheet(dir / "pipe", &back)), "");
  writer.join();
  EXPECT_EQ(back, sheet);
}

TEST_F(SheetCodec, RightToLeftTgaIsMirroredBackToThePixelsItDescribes) {
  // 3 x 2, 24 bits, no colour map. Byte 17: bit 5 top row first, bit 4 right to left.
  auto tga = [](unsigned char descriptor, const std::string& pixels) {
    std::string header(18, '\0');
    header[2] = 2;
    header[12] = 3;
    header[14] = 2;
    header[16] = 24;
    header[17] = char(descriptor);
    return header + pixels;
  };
  // Pixel (x, y) is stored as B, G, R = x, y, 9.
  auto bgr = [](int x, int y) { return std::string{char(x), char(y), 9}; };
  auto row = [&](int y, bool rightToLeft) {
    std::string bytes;
    for (int i = 0; i < 3; ++i) bytes += bgr(rightToLeft ? 2 - i : i, y);
    return bytes;
  };
  struct Case {
    const char* name;
    unsigned char descriptor;
    std::string pixels;
  } cases[] = {
      {"top left", 0x20, row(0, false) + row(1, false)},
      {"top right", 0x30, row(0, true) + row(1, true)},
      {"bottom right", 0x10, row(1, true) + row(0, true)},
  };
  for (const Case& c : cases) {
    testing_support::WriteBytes(dir / "s.tga", tga(c.descriptor, c.pixels));
    olc::Sprite s;
    ASSERT_EQ(s.LoadFromFile(dir / "s.tga"), olc::OK) << c.name;
    ASSERT_EQ(s.width, 3);
    ASSERT_EQ(s.height, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(s.GetPixel(x, y), olc::Pixel(9, uint8_t(y), uint8_t(x), 255)) << c.name << " " << x << "," << y;
  }
}

TEST_F(SheetCodec, TopDownBmpAndSixteenBitPpmLoadTheirPixels) {
  // A BMP whose negative height stores the top row first: 2 x 2, 24 bits, rows of 8 bytes.
  std::string bmp = "BM" + std::string(52, '\0');
  auto put32 = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
  };
  put32(2, 54 + 16);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, -2);
  bmp[26] = 1;
  bmp[28] = 24;
  bmp += std::string("\x03\x02\x01\x06\x05\x04\0\0\x09\x08\x07\x0c\x0b\x0a\0\0", 16);
  testing_support::WriteBytes(dir / "top-down.bmp", bmp);
  // 16 bits a sample, big endian; the loader keeps the high byte.
  testing_support::WriteBytes(dir / "deep.ppm",
                              std::string("P6\n2 1\n65535\n\x12\x34\xab\xcd\xff\xff\x00\x01\x80\x00\x7f\xff", 25));

  olc::Sprite b, p;
  ASSERT_EQ(Why(LoadSheet(dir / "top-down.bmp", &b)), "");
  EXPECT_EQ(b.GetPixel(0, 0), olc::Pixel(1, 2, 3, 255));
  EXPECT_EQ(b.GetPixel(1, 0), olc::Pixel(4, 5, 6, 255));
  EXPECT_EQ(b.GetPixel(0, 1), olc::Pixel(7, 8, 9, 255));
  EXPECT_EQ(b.GetPixel(1, 1), olc::Pixel(10, 11, 12, 255));
  ASSERT_EQ(Why(LoadSheet(dir / "deep.ppm", &p)), "");
  ASSERT_EQ(p.width, 2);
  EXPECT_EQ(p.GetPixel(0, 0), olc::Pixel(0x12, 0xAB, 0xFF, 255));
  EXPECT_EQ(p.GetPixel(1, 0), olc::Pixel(0x00, 0x80, 0x7F, 255));
}

// Headers are checked before anything is decoded, and files stb's decoders mishandle
// never reach them. The fuzz fixtures are inputs that once crashed, overflowed a buffer,
// hit undefined behaviour or took gigabytes; each must now be refused with a reason.
TEST_F(SheetCodec, HostileFilesAreRefusedWithTheirReason) {
  testing_support::WriteBytes(dir / "empty.ppm", "P6\n0 0\n255\n");
  testing_support::WriteBytes(dir / "no-height.ppm", "P6\n4 0\n255\n");
  // A PNG header claiming 20000 x 20000 pixels, with a few bytes of data.
  olc::Sprite tiny(1, 1);
  std::vector<unsigned char> png = EncodePng(tiny);
  std::string bomb(png.begin(), png.end());
  bomb.replace(16, 8, std::string("\0\0\x4e\x20\0\0\x4e\x20", 8));
  testing_support::WriteBytes(dir / "bomb.png", bomb);
  const std::string fuzz = TESSAROW_FIXTURES "/fuzz/";
  struct Case {
    std::string file;
    std::string reason;
  } cases[] = {
      {dir / "empty.ppm", "not a readable image"},
      {dir / "no-height.ppm", "not a readable image"},
      {dir / "bomb.png", "too large (20000 x 20000 pixels)"},
      {fuzz + "jpeg-huffman-table-over-256-codes.jpg", "not a readable image"},
      {fuzz + "jpeg-undefined-huffman-table.jpg", "not a readable image"},
      {fuzz + "pnm-number-past-int.pgm", "not a readable image"},
      {fuzz + "ppm-16-bit-short.ppm", "too little data for 7 x 13 pixels"},
      {fuzz + "gif-screen-past-limit.gif", "too large (20617 x 18254 pixels)"},
      {fuzz + "bmp-without-pixels.bmp", "too little data for 6291463 x 13 pixels"},
      {fuzz + "bmp-top-down-without-pixels.bmp", "too little data for 7 x 16777203 pixels"},
      {fuzz + "psd-without-pixels.psd", "too little data for 7 x 2818048 pixels"},
      {fuzz + "tga-without-pixels.tga", "too little data for 56831 x 50 pixels"},
  };
  for (const Case& c : cases) {
    olc::Sprite s;
    EXPECT_EQ(Why(LoadSheet(c.file, &s)), c.reason) << c.file;
    EXPECT_EQ(s.width, 0) << c.file;
    EXPECT_TRUE(s.pColData.empty()) << c.file;
  }
}

// A PNG is refused when a chunk before IEND claims more than the file holds, before stb
// allocates what an IDAT claims; what stb never reads (IEND's data, anything after it) may
// say what it likes, and the file loads as before.
TEST_F(SheetCodec, PngChunkLengthsAreCheckedAgainstTheFileUpToIend) {
  const olc::Sprite sheet = MixedSheet(12, 32);
  std::vector<unsigned char> encoded = EncodePng(sheet);
  const std::string png(encoded.begin(), encoded.end());
  const size_t idat = 33, iend = png.size() - 12;
  ASSERT_EQ(png.substr(idat + 4, 4), "IDAT");
  ASSERT_EQ(png.substr(iend + 4, 4), "IEND");
  auto withLength = [&](size_t chunk, uint32_t length) {
    std::string file = png;
    for (int i = 0; i < 4; ++i) file[chunk + size_t(i)] = char(length >> (24 - 8 * i));
    return file;
  };
  const std::string ancillary = std::string("\0\0\x10\0tEXt", 8) + "key";  // 4096 bytes claimed
  struct Case {
    const char* what;
    std::string file;
    bool loads;
  } cases[] = {
      {"IDAT claiming 1,929,380,114 bytes", withLength(idat, 1929380114), false},
      {"IDAT claiming 2^31 bytes", withLength(idat, 1u << 31), false},
      {"IDAT one byte longer than the file", withLength(idat, uint32_t(png.size() - idat - 11)), false},
      {"ancillary chunk cut short before IEND", png.substr(0, iend) + ancillary, false},
      {"file ending inside IEND's type", png.substr(0, png.size() - 5), false},
      {"IEND claiming 1,929,380,114 bytes", withLength(iend, 1929380114), true},
      {"IEND without its CRC", png.substr(0, png.size() - 4), true},
      {"a cut chunk after IEND", png + ancillary, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int w = 0, h = 0, channels = 0;
    stbi_image_free(stbi_load_from_memory(reinterpret_cast<const unsigned char*>(c.file.data()), int(c.file.size()), &w,
                                          &h, &channels, 4));
    EXPECT_EQ(w > 0, c.loads) << "stb itself";
    olc::Sprite s;
    const std::string why = Why(DecodeSheet(reinterpret_cast<const unsigned char*>(c.file.data()), c.file.size(), &s));
    if (c.loads) {
      EXPECT_EQ(why, "");
      EXPECT_EQ(s.pColData, sheet.pColData);
    } else {
      EXPECT_EQ(why, "not a readable image");
    }
  }
}

// An RGB PSD of `w` x `h` pixels whose channels are `planes` (each w * h samples, R, G, B,
// A, more), 8 or 16 bits a sample, raw or PackBits.
std::string Psd(int w, int h, int depth, bool packbits, const std::vector<std::vector<uint8_t>>& planes) {
  std::string psd = "8BPS";
  auto put16 = [&](unsigned v) {
    psd += char(v >> 8);
    psd += char(v & 255);
  };
  auto put32 = [&](uint32_t v) {
    put16(v >> 16);
    put16(v & 0xFFFF);
  };
  put16(1);
  psd += std::string(6, '\0');
  put16(unsigned(planes.size()));
  put32(uint32_t(h));
  put32(uint32_t(w));
  put16(unsigned(depth));
  put16(3);
  put32(0);
  put32(0);
  put32(0);
  put16(packbits ? 1 : 0);
  if (!packbits) {
    for (const auto& plane : planes)
      for (uint8_t v : plane) {
        psd += char(v);
        if (depth == 16) psd += char(v ^ 0x5A);  // a low byte that must not matter
      }
    return psd;
  }
  // Each row of each channel on its own: runs of equal samples, literals between them.
  std::string rows, counts;
  for (const auto& plane : planes)
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w;) {
        int run = 1;
        while (x + run < w && run < 128 && plane[size_t(y * w + x + run)] == plane[size_t(y * w + x)]) ++run;
        if (run > 1) {
          row += char(257 - run);
          row += char(plane[size_t(y * w + x)]);
        } else {
          row += char(0);
          row += char(plane[size_t(y * w + x)]);
        }
        x += run;
      }
      counts += char(row.size() >> 8);
      counts += char(row.size() & 255);
      rows += row;
    }
  return psd + counts + rows;
}

olc::Sprite Decode(const std::string& file) {
  olc::Sprite s;
  EXPECT_EQ(Why(DecodeSheet(reinterpret_cast<const unsigned char*>(file.data()), file.size(), &s)), "");
  return s;
}

// Photoshop stores colours blended over white; wherever the blend can be undone within
// 0..255, a sheet is decoded exactly as stb decodes it, pixel for pixel.
TEST_F(SheetCodec, PsdWithAlphaDecodesAsStbDoes) {
  const int w = 23, h = 9;
  std::mt19937 random(8);
  std::vector<std::vector<uint8_t>> planes(5, std::vector<uint8_t>(size_t(w * h)));
  const uint8_t alphas[] = {0, 1, 64, 128, 200, 254, 255};
  for (size_t i = 0; i < size_t(w * h); ++i) {
    // A few runs, so that PackBits has both kinds of packet.
    unsigned alpha = i % 11 < 4 ? 128 : i % 3 ? alphas[i % 7] : random() % 256;
    planes[3][i] = uint8_t(alpha);
    planes[4][i] = uint8_t(random());
    // Blended over white, a colour is at least 255 - alpha.
    for (int c = 0; c < 3; ++c) planes[size_t(c)][i] = uint8_t(255 - alpha + random() % (alpha + 1));
  }
  for (int depth : {8, 16})
    for (bool packbits : {false, true})
      for (size_t channels : {4, 5}) {
        if (depth == 16 && packbits) continue;  // stb reads no 16-bit PackBits
        std::string file = Psd(w, h, depth, packbits, {planes.begin(), planes.begin() + long(channels)});
        int sw = 0, sh = 0, sc = 0;
        std::unique_ptr<unsigned char, decltype(&stbi_image_free)> stb(
            stbi_load_from_memory(reinterpret_cast<const unsigned char*>(file.data()), int(file.size()), &sw, &sh, &sc,
                                  4),
            &stbi_image_free);
        ASSERT_TRUE(stb) << depth << packbits << channels;
        olc::Sprite expected(sw, sh);
        std::memcpy(expected.pColData.data(), stb.get(), size_t(sw * sh * 4));
        EXPECT_EQ(Decode(file), expected) << depth << " bits, packbits " << packbits << ", " << channels;
      }
}

// A colour darker than its alpha allows (a drop shadow saved with rounding) comes out
// clamped to 0 instead of refusing the file; the file fuzzing found now decodes.
TEST_F(SheetCodec, PsdColourBelowTheMatteIsClamped) {
  // Black at alpha 128 blended over white is 127; 126 and 0 lie below it, 200 above.
  const std::vector<std::vector<uint8_t>> planes = {
      {0, 126, 200, 10}, {0, 126, 127, 20}, {0, 255, 255, 30}, {128, 128, 128, 255}};
  const olc::Pixel expected[] = {{0, 0, 0, 128}, {0, 0, 255, 128}, {145, 0, 255, 128}, {10, 20, 30, 255}};
  for (int depth : {8, 16})
    for (bool packbits : {false, true}) {
      if (depth == 16 && packbits) continue;
      olc::Sprite s = Decode(Psd(2, 2, depth, packbits, planes));
      ASSERT_EQ(s.width, 2);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.GetPixel(i % 2, i / 2), expected[i]) << depth << " bits, packbits " << packbits << ", " << i;
    }
  olc::Sprite fuzzed;
  ASSERT_EQ(Why(LoadSheet(TESSAROW_FIXTURES "/fuzz/psd-colour-below-matte.psd", &fuzzed)), "");
  EXPECT_EQ(fuzzed.width, 7);
  EXPECT_EQ(fuzzed.height, 13);
}

}  // namespace
