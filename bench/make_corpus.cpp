// Makes the benchmark's sheets: deterministic pixel-art-like RGBA images. Every frame holds
// a small figure of flat palette colours with a dark outline on a fully transparent
// background; alpha is 0 or 255 only, transparent pixels are (0, 0, 0, 0), and about one
// opaque pixel in 64 is nudged a little, as hand-drawn art and dithering do.
//
//   make_corpus DIR [batch|big|huge|lpc|lpc-turned|collection]...
//
// writes DIR/batch/sheet-NN.png (64 sheets of 512 x 1024, frames of 64 x 64),
// DIR/big/sheet-NN.png (8 of 2048 x 4096, frames of 128) and DIR/huge/sheet-00.png (one of
// 8192 x 8192, frames of 256); with no corpus named, these three. For the memory figures,
// lpc200 and lpc2000 (200 and 2,000 sheets of 832 x 1344, frames of 64) and giant (one of
// 16384 x 16384, frames of 512) are made when named, and DIR/lpc/ gets LPC-like palette sheets (bench/lpc_sheets.h);
// DIR/lpc-turned/ gets the same sheets turned on their side, for --columns, and DIR/collection/ 2,000 of them (for the
// scaling table).
// The same arguments always give the same bytes.
//
// `make_corpus DIR palette` writes DIR/palette/: 24 LPC-like layers of 832 x 1344 (21 rows of
// 64 x 64 frames: five blocks in N, W, S, E order and a last row of its own), saved as small
// as the compact writer makes them, as art tools save them: 8 bodies of 12 flat colours
// (4-bit palette), 8 shadow and hair layers of grey with many levels of alpha (grey +
// alpha), 8 shaded bodies of many colours with a few partly transparent pixels (RGBA).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/compact_png.h"
#include "codec/sheet_save.h"
#include "corpus_files.h"
#include "lpc_sheets.h"
#include "olc/sprite.h"
#include "random.h"

namespace {

namespace fs = std::filesystem;

struct Corpus {
  const char* name;
  int sheets;
  int width;
  int height;
  int frame;
};

constexpr std::array<Corpus, 6> kCorpora{{
    {"batch", 64, 512, 1024, 64},
    {"big", 8, 2048, 4096, 128},
    {"huge", 1, 8192, 8192, 256},
    // LPC character sheets (21 rows of 64 x 64 frames), for the memory figures.
    {"lpc200", 200, 832, 1344, 64},
    {"lpc2000", 2000, 832, 1344, 64},
    // The largest sheet accepted; the memory figure runs eight copies of it.
    {"giant", 1, 16384, 16384, 512},
}};

olc::Pixel Darker(olc::Pixel p) { return {uint8_t(p.r / 2), uint8_t(p.g / 2), uint8_t(p.b / 2)}; }

void FillEllipse(olc::Sprite& s, int left, int top, int size, int cx, int cy, int rx, int ry, olc::Pixel p) {
  for (int y = std::max(cy - ry, 0); y <= std::min(cy + ry, size - 1); ++y)
    for (int x = std::max(cx - rx, 0); x <= std::min(cx + rx, size - 1); ++x) {
      double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) s.SetPixel(left + x, top + y, p);
    }
}

void FillRect(olc::Sprite& s, int left, int top, int size, int x0, int y0, int w, int h, olc::Pixel p) {
  for (int y = std::max(y0, 0); y < std::min(y0 + h, size); ++y)
    for (int x = std::max(x0, 0); x < std::min(x0 + w, size); ++x) s.SetPixel(left + x, top + y, p);
}

// Opaque pixels next to a transparent one become the outline colour of their own colour.
void Outline(olc::Sprite& s, int left, int top, int size) {
  std::vector<bool> edge(size_t(size) * size_t(size), false);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      if (s.GetPixel(left + x, top + y).a == 0) continue;
      bool open = x == 0 || y == 0 || x == size - 1 || y == size - 1 || s.GetPixel(left + x - 1, top + y).a == 0 ||
                  s.GetPixel(left + x + 1, top + y).a == 0 || s.GetPixel(left + x, top + y - 1).a == 0 ||
                  s.GetPixel(left + x, top + y + 1).a == 0;
      edge[size_t(y) * size_t(size) + size_t(x)] = open;
    }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (edge[size_t(y) * size_t(size) + size_t(x)])
        s.SetPixel(left + x, top + y, Darker(Darker(s.GetPixel(left + x, top + y))));
}

void DrawFrame(olc::Sprite& s, int left, int top, int size, int row, int step, const std::array<olc::Pixel, 8>& palette,
               Random& random) {
  int unit = size / 16;
  int bob = (step % 2) * unit / 2;
  int cx = size / 2 + (row % 4 == 1 ? unit : row % 4 == 3 ? -unit : 0);
  olc::Pixel body = palette[size_t(row % 4)], trim = palette[4], skin = palette[5];
  FillRect(s, left, top, size, cx - 3 * unit, 12 * unit - bob, 2 * unit, 3 * unit, Darker(body));
  FillRect(s, left, top, size, cx + unit, 12 * unit + bob, 2 * unit, 3 * unit, Darker(body));
  FillEllipse(s, left, top, size, cx, 9 * unit, 4 * unit, 4 * unit - bob, body);
  FillRect(s, left, top, size, cx - 4 * unit, 9 * unit, 8 * unit, unit, trim);  // belt
  FillEllipse(s, left, top, size, cx, 4 * unit + bob, 3 * unit, 3 * unit, skin);
  FillRect(s, left, top, size, cx - 3 * unit, unit + bob, 6 * unit, unit + bob, palette[6]);  // hair
  if (row % 4 != 0) {  // facing away shows no eyes
    FillRect(s, left, top, size, cx - unit, 4 * unit, unit / 2 + 1, unit / 2 + 1, palette[7]);
    FillRect(s, left, top, size, cx + unit / 2, 4 * unit, unit / 2 + 1, unit / 2 + 1, palette[7]);
  }
  int reach = (step % 4) * unit;
  FillRect(s, left, top, size, cx + 4 * unit, 6 * unit - reach / 2, unit, 5 * unit, palette[4]);  // staff
  Outline(s, left, top, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      olc::Pixel p = s.GetPixel(left + x, top + y);
      if (p.a == 0 || random.Below(64) != 0) continue;
      int nudge = random.Below(13) - 6;
      auto channel = [&](uint8_t v) { return uint8_t(std::clamp(int(v) + nudge, 0, 255)); };
      s.SetPixel(left + x, top + y, {channel(p.r), channel(p.g), channel(p.b)});
    }
}

olc::Sprite MakeSheet(const Corpus& corpus, int index) {
  Random random(uint64_t(corpus.width) * 1000003u + uint64_t(index));
  std::array<olc::Pixel, 8> palette;
  for (olc::Pixel& p : palette)
    p = {uint8_t(40 + random.Below(200)), uint8_t(40 + random.Below(200)), uint8_t(40 + random.Below(200))};
  olc::Sprite sheet(corpus.width, corpus.height);
  std::fill(sheet.pColData.begin(), sheet.pColData.end(), olc::BLANK);
  int columns = corpus.width / corpus.frame, rows = corpus.height / corpus.frame;
  for (int row = 0; row < rows; ++row)
    for (int step = 0; step < columns; ++step)
      // A few frames are left empty, as in real sheets whose animations differ in length.
      if (random.Below(8) != 0)
        DrawFrame(sheet, step * corpus.frame, row * corpus.frame, corpus.frame, row, step, palette, random);
  return sheet;
}

bool WriteCorpus(const Corpus& corpus, const fs::path& dir) {
  auto name = [&](size_t i) {
    char text[32];
    std::snprintf(text, sizeof text, corpus.sheets > 100 ? "sheet-%04zu.png" : "sheet-%02zu.png", i);
    return std::string(text);
  };
  return WriteCorpusFiles(dir, size_t(corpus.sheets), name,
                          [&](size_t i) { return EncodePng(MakeSheet(corpus, int(i))); });
}

// The LPC-like layers, each of one kind: palette body, grey + alpha layer, shaded RGBA body.
constexpr int kPaletteLayers = 24, kLayerWidth = 832, kLayerHeight = 1344, kLayerFrame = 64;

olc::Sprite MakeLpcLayer(int index) {
  Random random(uint64_t(index) * 7919u + 17u);
  std::array<olc::Pixel, 8> palette;
  for (olc::Pixel& p : palette)
    p = {uint8_t(40 + random.Below(200)), uint8_t(40 + random.Below(200)), uint8_t(40 + random.Below(200))};
  olc::Sprite sheet(kLayerWidth, kLayerHeight);
  std::fill(sheet.pColData.begin(), sheet.pColData.end(), olc::BLANK);
  const int kind = index % 3;
  for (int row = 0; row < kLayerHeight / kLayerFrame; ++row)
    for (int step = 0; step < kLayerWidth / kLayerFrame; ++step) {
      if (random.Below(6) == 0) continue;  // animations of different lengths leave frames empty
      const int left = step * kLayerFrame, top = row * kLayerFrame;
      if (kind == 1) {
        // A soft shadow under the feet and hair of a grey that shades with height.
        for (int y = 0; y < kLayerFrame; ++y)
          for (int x = 0; x < kLayerFrame; ++x) {
            double dx = (x - 32.0) / 14, dy = (y - 58.0) / 4, d = dx * dx + dy * dy;
            double hx = (x - 32.0 - step % 3) / 11, hy = (y - 14.0) / 9, h = hx * hx + hy * hy;
            if (h < 1) {
              uint8_t grey = uint8_t(60 + y * 3 + random.Below(8)),
                      alpha = uint8_t(h > 0.6 ? 255 * (1 - h) / 0.4 : 255);
              sheet.SetPixel(left + x, top + y, {grey, grey, grey, alpha});
            } else if (d < 1) {
              sheet.SetPixel(left + x, top + y, {0, 0, 0, uint8_t(100 * (1 - d))});
            }
          }
        continue;
      }
      DrawFrame(sheet, left, top, kLayerFrame, row, step, palette, random);
      if (kind == 0) {
        // Flat colours only: the nudged pixels go back to the colour they were nudged from.
        for (int y = 0; y < kLayerFrame; ++y)
          for (int x = 0; x < kLayerFrame; ++x) {
            olc::Pixel p = sheet.GetPixel(left + x, top + y);
            auto level = [](uint8_t v, int levels) { return uint8_t(v * levels / 256 * 255 / (levels - 1)); };
            if (p.a) sheet.SetPixel(left + x, top + y, {level(p.r, 3), level(p.g, 2), level(p.b, 2)});
          }
        continue;
      }
      // Shading across the body, and a few partly transparent pixels at its edge.
      for (int y = 0; y < kLayerFrame; ++y)
        for (int x = 0; x < kLayerFrame; ++x) {
          olc::Pixel p = sheet.GetPixel(left + x, top + y);
          if (!p.a) continue;
          int shade = (x - y) / 8;
          auto channel = [&](uint8_t v) { return uint8_t(std::clamp(int(v) + shade, 0, 255)); };
          bool edge = sheet.GetPixel(left + x - 1, top + y).a == 0 && random.Below(4) == 0;
          sheet.SetPixel(left + x, top + y, {channel(p.r), channel(p.g), channel(p.b), uint8_t(edge ? 160 : 255)});
        }
    }
  return sheet;
}

bool WritePaletteLayers(const fs::path& dir) {
  auto name = [](size_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "layer-%02zu.png", i);
    return std::string(text);
  };
  return WriteCorpusFiles(dir, kPaletteLayers, name, [](size_t i) {
    olc::Sprite sheet = MakeLpcLayer(int(i));
    return EncodeCompactPng(reinterpret_cast<const unsigned char*>(sheet.GetData()), kLayerWidth, kLayerHeight, {}, 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: make_corpus DIR [batch|big|huge|lpc200|lpc2000|giant|lpc|lpc-turned|collection|palette]...\n");
    return 2;
  }
  std::vector<const Corpus*> wanted;
  bool lpc = false, turned = false, collection = false, layers = false;
  for (int i = 2; i < argc; ++i) {
    if (argv[i] == std::string("lpc")) {
      lpc = true;
      continue;
    }
    if (argv[i] == std::string("lpc-turned")) {
      turned = true;
      continue;
    }
    if (argv[i] == std::string("collection")) {
      collection = true;
      continue;
    }
    if (argv[i] == std::string("palette")) {
      layers = true;
      continue;
    }
    auto found =
        std::find_if(kCorpora.begin(), kCorpora.end(), [&](const Corpus& c) { return argv[i] == std::string(c.name); });
    if (found == kCorpora.end()) {
      std::fprintf(stderr,
                   "make_corpus: unknown corpus '%s': use batch, big, huge, lpc200, lpc2000, giant, lpc, lpc-turned, "
                   "collection or palette\n",
                   argv[i]);
      return 2;
    }
    wanted.push_back(&*found);
  }
  if (wanted.empty() && !lpc && !turned && !collection && !layers)
    for (size_t i = 0; i < 3; ++i) wanted.push_back(&kCorpora[i]);
  bool ok = !layers || WritePaletteLayers(fs::path(argv[1]) / "palette");
  for (const Corpus* corpus : wanted) ok = WriteCorpus(*corpus, fs::path(argv[1]) / corpus->name) && ok;
  if (lpc) ok = WriteLpcCorpus(fs::path(argv[1]) / "lpc", kLpcSheets, false) && ok;
  if (turned) ok = WriteLpcCorpus(fs::path(argv[1]) / "lpc-turned", kLpcSheets, true) && ok;
  if (collection) ok = WriteLpcCorpus(fs::path(argv[1]) / "collection", kCollectionSheets, false) && ok;
  return ok ? 0 : 1;
}
