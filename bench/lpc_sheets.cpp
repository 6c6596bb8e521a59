/*
 * Builds each sheet from its index alone: a seeded random stream gives the palette, then the
 * figures are painted frame by frame as palette indices, and the finished image is packed into a
 * 4-bit PNG. Palette and frames draw from the same stream, so adding, dropping or reordering a
 * draw changes everything drawn after it. Each sheet has its own stream and image, so sheets can
 * be made on several threads in any order with the same bytes.
 */
#include "lpc_sheets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/png_format.h"
#include "codec/zlib_writer.h"
#include "corpus_files.h"
#include "random.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrame = 64, kColumns = 13, kRows = 21;
constexpr int kWidth = kFrame * kColumns, kHeight = kFrame * kRows;
// Frames in each row: spellcast, thrust, walk, slash and shoot, four directions each, then hurt.
constexpr int kFramesInRow[kRows] = {7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 6, 6, 6, 6, 13, 13, 13, 13, 6};
// Rows of a block face N, W, S, E.
enum Facing { kNorth, kWest, kSouth, kEast };

// Palette entries.
enum : uint8_t {
  // The order must match the array that Palette returns, and no value may pass 15, since
  // IndexedPng gives each pixel four bits.
  kClear,
  kSkin,
  kSkinShade,
  kShirt,
  kShirtShade,
  kPants,
  kPantsShade,
  kShoes,
  kHair,
  kHairShade,
  kHairEdge,
  kHairWisp,
  kShadow,
  kBelt,
  kEye,
  kOutline,
};

struct Rgba {
  uint8_t r, g, b, a;
};

// One byte per pixel, row by row. Coordinates are not checked here; FramePainter clips before it
// calls.
class IndexImage {
 public:
  IndexImage() : pixels_(size_t(kWidth) * kHeight, kClear) {}
  uint8_t At(int x, int y) const { return pixels_[size_t(y) * kWidth + size_t(x)]; }
  void Set(int x, int y, uint8_t index) { pixels_[size_t(y) * kWidth + size_t(x)] = index; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  std::vector<uint8_t> pixels_;
};

// Draws into one frame, clipped to it.
class FramePainter {
 public:
  FramePainter(IndexImage& image, int column, int row) : image_(image), left_(column * kFrame), top_(row * kFrame) {}
  // Outside the frame reads as clear, so a figure touching the border is outlined there and a
  // neighbouring frame has no effect.
  uint8_t At(int x, int y) const { return Inside(x, y) ? image_.At(left_ + x, top_ + y) : uint8_t(kClear); }
  void Set(int x, int y, uint8_t index) {
    if (Inside(x, y)) image_.Set(left_ + x, top_ + y, index);
  }
  void Rect(int x0, int y0, int w, int h, uint8_t index) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Set(x, y, index);
  }
  // The radii are divisors and must not be zero. Both ends count: rx = 8 spans 17 pixels.
  void Ellipse(int cx, int cy, int rx, int ry, uint8_t index) {
    for (int y = cy - ry; y <= cy + ry; ++y)
      for (int x = cx - rx; x <= cx + rx; ++x) {
        double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Set(x, y, index);
      }
  }

 private:
  static bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kFrame && y < kFrame; }
  IndexImage& image_;
  int left_, top_;
};

// Partly transparent entries count as not opaque, so the outline also forms against the shadow and
// soft hair.
bool Opaque(uint8_t index) { return index != kClear && index != kShadow && index != kHairEdge && index != kHairWisp; }

// Parts are painted back to front, each covering what came before; the outline comes last because
// it depends on the finished shape.
void DrawFrame(IndexImage& image, int column, int row, Random& random) {
  FramePainter p(image, column, row);
  // The last row is row 20, which 20 % 4 would turn north, so it is set to south by hand.
  const Facing facing = row == kRows - 1 ? kSouth : Facing(row % 4);
  const int step = column % 4, bob = step % 2;
  const int cx = 32 + (facing == kWest ? -2 : facing == kEast ? 2 : 0);
  const int reach = (row / 4 == 1 || row / 4 == 3) ? column * 2 : 0;  // thrust and slash reach out
  p.Ellipse(cx, 59, 11, 3, kShadow);
  // The top moves by bob and the height makes up for it, so both legs end at y = 57 whatever the
  // step.
  p.Rect(cx - 6, 44 - bob, 5, 13 + bob, kPants);
  p.Rect(cx + 1, 44 + bob, 5, 13 - bob, kPantsShade);
  p.Rect(cx - 7, 56, 6, 3, kShoes);
  p.Rect(cx + 1, 56, 6, 3, kShoes);
  p.Rect(cx - 8, 30, 16, 15, kShirt);
  p.Rect(facing == kEast ? cx - 8 : cx + 3, 30, 5, 15, kShirtShade);
  p.Rect(cx - 8, 42, 16, 2, kBelt);
  // Facing west, the arm grows to the left while its right end stays at the shirt: in column 7 of
  // a thrust row, cx = 30 and reach = 14 give x = 4 and width 18, ending at 22 = cx - 8.
  p.Rect(facing == kWest ? cx - 12 - reach : cx + 8, 31 + bob, 4 + (facing == kWest ? reach : 0), 10, kSkin);
  p.Ellipse(cx, 21, 8, 9, kSkin);
  p.Ellipse(cx + (facing == kEast ? -4 : 4), 23, 3, 5, kSkinShade);
  // Hair: all over the head from behind, a fringe from the front, with soft edges.
  const int hairBottom = facing == kNorth ? 28 : 17;
  for (int y = 10; y <= hairBottom; ++y)
    for (int x = cx - 10; x <= cx + 10; ++x) {
      double dx = double(x - cx) / 9.5, dy = double(y - 19) / 10.0;
      // Up to 1.0 is solid hair, from there to 1.15 a checkerboard of the two soft entries. At y =
      // 17, x = cx + 9 gives about 0.94, solid, and x = cx + 10 about 1.148, soft. Only solid
      // pixels take a random draw.
      double d = dx * dx + dy * dy;
      if (d > 1.15) continue;
      p.Set(x, y,
            d > 1.0                              ? ((x + y) % 2 ? kHairEdge : kHairWisp)
            : (x + y + random.Below(3)) % 5 == 0 ? kHairShade
                                                 : kHair);
    }
  if (facing == kSouth) {
    p.Rect(cx - 4, 21, 2, 2, kEye);
    p.Rect(cx + 2, 21, 2, 2, kEye);
  } else if (facing != kNorth) {
    p.Rect(facing == kWest ? cx - 5 : cx + 3, 21, 2, 2, kEye);
  }
  // Opaque pixels next to clear ones become the outline.
  std::array<std::array<bool, kFrame>, kFrame> edge{};
  // Plain hair is exempt, which keeps its soft rim unlined; shaded hair is not.
  for (int y = 0; y < kFrame; ++y)
    for (int x = 0; x < kFrame; ++x)
      edge[size_t(y)][size_t(x)] =
          Opaque(p.At(x, y)) && p.At(x, y) != kHair &&
          (!Opaque(p.At(x - 1, y)) || !Opaque(p.At(x + 1, y)) || !Opaque(p.At(x, y - 1)) || !Opaque(p.At(x, y + 1)));
  for (int y = 0; y < kFrame; ++y)
    for (int x = 0; x < kFrame; ++x)
      if (edge[size_t(y)][size_t(x)]) p.Set(x, y, kOutline);
}

std::array<Rgba, 16> Palette(Random& random) {
  // Shifts a channel by -30 to 30 and clamps it: 240 can become 210 to 255. Alpha is not shifted.
  auto jitter = [&](int v) { return uint8_t(std::clamp(v + random.Below(61) - 30, 0, 255)); };
  auto colour = [&](int r, int g, int b, int a = 255) { return Rgba{jitter(r), jitter(g), jitter(b), uint8_t(a)}; };
  // Drawn before the other colours because the shade and both soft entries derive from it; a red
  // of 120 gives a shade of 90.
  Rgba hair = colour(120, 70, 30);
  return {{{0, 0, 0, 0},
           colour(240, 200, 160),
           colour(200, 150, 120),
           colour(60, 90, 160),
           colour(40, 60, 110),
           colour(90, 70, 50),
           colour(60, 45, 30),
           colour(40, 30, 25),
           hair,
           {uint8_t(hair.r * 3 / 4), uint8_t(hair.g * 3 / 4), uint8_t(hair.b * 3 / 4), 255},
           {hair.r, hair.g, hair.b, 190},
           {hair.r, hair.g, hair.b, 96},
           {0, 0, 0, 72},
           colour(150, 120, 40),
           {250, 250, 250, 255},
           {24, 18, 28, 255}}};
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  AppendChunk(&png, type, data.data(), data.size());
}

// A 4-bit palette PNG of the image, every row unfiltered; `turned`, of the image mirrored
// about its diagonal, so that its frame rows run down as frame columns.
std::vector<uint8_t> IndexedPng(const IndexImage& image, const std::array<Rgba, 16>& palette, bool turned) {
  const int width = turned ? kHeight : kWidth, height = turned ? kWidth : kHeight;
  // One filter byte, then two pixels per byte: 417 bytes for a width of 832. This relies on an
  // even width.
  const size_t rowBytes = size_t(width) / 2 + 1;
  // The zeros serve as the filter bytes, meaning unfiltered, and as the base for the OR below. The
  // slack lies past the image data and is left out of size.
  std::vector<uint8_t> rows(rowBytes * size_t(height) + kZlibSlack, 0);
  // The left pixel of a pair takes the high half: x = 4 and x = 5 share byte 3 of the row.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rows[size_t(y) * rowBytes + 1 + size_t(x) / 2] |=
          uint8_t((turned ? image.At(y, x) : image.At(x, y)) << (x % 2 ? 0 : 4));
  const size_t size = rowBytes * size_t(height);
  std::vector<uint8_t> zlib(ZlibBound(size));
  ZlibWriter writer(size, zlib.data());
  // When Finish returns false, the rows go in through Store instead.
  if (!writer.Finish(rows.data(), 0)) writer.Store(rows.data(), size);
  zlib.resize(writer.End(Adler32(rows.data(), size)));

  std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
  // Sizes are big-endian with the upper two bytes fixed at zero, so they must stay below 65536;
  // 1344 is written as 5, 64.
  PutChunk(png, "IHDR",
           {0, 0, uint8_t(width >> 8), uint8_t(width & 0xff), 0, 0, uint8_t(height >> 8), uint8_t(height & 0xff), 4, 3,
            0, 0, 0});
  std::vector<uint8_t> colours, alphas;
  for (const Rgba& c : palette) {
    colours.insert(colours.end(), {c.r, c.g, c.b});
    alphas.push_back(c.a);
  }
  // PNG requires this order: the palette, its alphas, then the image data.
  PutChunk(png, "PLTE", colours);
  PutChunk(png, "tRNS", alphas);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

bool WriteLpcCorpus(const fs::path& dir, size_t sheets, bool turned) {
  auto name = [](size_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "sheet-%02zu.png", i);
    return std::string(text);
  };
  return WriteCorpusFiles(dir, sheets, name, [turned](size_t i) {
    Random random(0x4C5043 + i);
    const std::array<Rgba, 16> palette = Palette(random);
    IndexImage image;
    // Columns past a row's frame count stay clear.
    for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kFramesInRow[row]; ++column) DrawFrame(image, column, row, random);
    return IndexedPng(image, palette, turned);
  });
}
