/*
 * Saves and loads sheets through olc::Sprite and compares the results with stb's writer, with PNG
 * header fields and with known pixels. The Sprite calls depend on the shared static loader, which
 * the fixture installs before each test. Failures are checked twice, by return code and by
 * LastSheetFileError(), which is read straight after the call it belongs to.
 */
#include <gtest/gtest.h>

#include "olc/image_loader.h"
#include "olc/sprite.h"
#include "sheet_codec.h"
#include "stb_image_write.h"
#include "test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;

// GoogleTest builds a new fixture for each test, so each one starts with its own folder.
class SheetCodec : public ::testing::Test {
 protected:
  // Constructing an engine would fill this slot, but no engine is made here.
  void SetUp() override { olc::Sprite::loader = std::make_unique<olc::ImageLoader_STB>(); }
  TempDir dir;
};

// Every channel distinct, alpha from {0, 128, 255} and more.
olc::Sprite MixedSheet(int w, int h) {
  olc::Sprite s = testing_support::PatternSheet(w, h);
  const uint8_t alphas[] = {0, 128, 255, 1, 254};
  // Alphas repeat every five pixels in storage order, so a 2 by 2 sheet gets 0, 128, 255 and 1.
  for (int i = 0; i < w * h; ++i) s.pColData[size_t(i)].a = alphas[i % 5];
  return s;
}

// Each char is made unsigned before it is widened; otherwise a byte such as 0xFF could be
// sign-extended over the higher bits. The bytes 00 00 01 2C give 256 + 44 = 300. At least four
// bytes must remain from `at`.
uint32_t BigEndian(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

TEST_F(SheetCodec, SaveWritesExactlyTheBytesOfStbsPngWriter) {
  olc::Sprite canvas = MixedSheet(37, 21);
  ASSERT_EQ(canvas.SaveToFile(dir / "ours.png"), olc::OK);
  // The last argument is the row stride, 37 * 4 = 148 bytes, as rows follow each other without
  // padding.
  ASSERT_EQ(stbi_write_png((dir / "stb.png").c_str(), 37, 21, 4, canvas.GetData(), 37 * 4), 1);
  EXPECT_EQ(ReadBytes(dir / "ours.png"), ReadBytes(dir / "stb.png"));
}

TEST_F(SheetCodec, SavedFileIsAnRgba8PngOfTheCanvasWhateverItsExtension) {
  olc::Sprite canvas = MixedSheet(300, 7);
  ASSERT_EQ(canvas.SaveToFile(dir / "hero.bmp"), olc::OK);
  std::string png = ReadBytes(dir / "hero.bmp");
  // The 8-byte signature and the IHDR chunk (length 4, type 4, data 13, checksum 4) make 33 bytes,
  // so the fixed offsets below stay inside the string.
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
  // Rows are two bytes long, so (1, 0) is the second value, 77, and (1, 1) the fourth, 13. Grey is
  // copied to all three colour channels.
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
  // Keeping the high byte means cutting off, not rounding: a channel of 0x12FF would load as 0x12.
  EXPECT_EQ(s.GetPixel(0, 0), olc::Pixel(0x12, 0xAB, 0xFF, 0xFF));
  EXPECT_EQ(s.GetPixel(1, 0), olc::Pixel(0x00, 0x80, 0x00, 0x7F));
}

TEST_F(SheetCodec, LoadFailuresLeaveAnEmptySheetAndSayWhy) {
  // The signature is valid but no proper chunk follows, so a check of the first eight bytes alone
  // would accept this file.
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
    // Starts with four pixels, so an empty pColData afterwards shows that the failed load cleared
    // them.
    olc::Sprite s(2, 2);
    EXPECT_EQ(s.LoadFromFile(c.file), c.code) << c.file;
    EXPECT_EQ(LastSheetFileError(), c.reason) << c.file;
    EXPECT_TRUE(s.pColData.empty()) << c.file;
  }
}

TEST_F(SheetCodec, SaveFailuresReturnFailAndSayWhy) {
  olc::Sprite canvas = MixedSheet(2, 2);
  EXPECT_EQ(canvas.SaveToFile(""), olc::FAIL);
  EXPECT_EQ(LastSheetFileError(), "empty file name");
  EXPECT_EQ(canvas.SaveToFile(dir / "no-such-folder" / "a.png"), olc::FAIL);
  EXPECT_EQ(LastSheetFileError(), "no such file or directory");
}

}  // namespace
