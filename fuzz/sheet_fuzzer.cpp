// Feeds arbitrary bytes through the sheet loader's decode, the reorder pass and both PNG
// encoders (the compact one with the file's colour chunks), and checks what comes out:
// among other things, that our PNG writer gives exactly stb's bytes.
//
// Input layout: 4 bytes direction string, 2 bytes frame height (little endian, signed),
// then the image file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_values.h"
#include "pass/example.h"
#include "codec/psd_matte.h"
#include "codec/stb_guard.h"
#include "sheet/run_config.h"
#include "codec/compact_png.h"
#include "codec/png_chunks.h"
#include "codec/png_writer.h"
#include "codec/sheet_decode.h"
#include "codec/sheet_failures.h"
#include "codec/sheet_save.h"
#include "stb_image.h"

namespace {

constexpr size_t kPrefix = 6;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "sheet_fuzzer: %s\n", what);
  std::abort();
}

Example& App() {
  static Example* app = [] {
    auto* created = new Example;
    created->SetPixelMode(olc::Pixel::MASK);
    return created;
  }();
  return *app;
}

// The decoder on its own, without the loader's checks: what a file "really" holds. With
// the file's own channels, as 16-bit PNM files are wrongly widened to four.
bool PlainDecode(const uint8_t* data, size_t size, int* w, int* h) {
  // Not a PSD's own alpha, which would have stb take the white matte out of range.
  std::optional<PsdAlpha> psd = SeparatePsdAlpha(data, size);
  if (psd) data = psd->file.data();
  int channels = 0;
  unsigned char* pixels = stbi_load_from_memory(data, int(size), w, h, &channels, 0);
  stbi_image_free(pixels);
  return pixels != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPrefix) return 0;
  std::string err;
  // Raw bytes go through the argument check too, but are mostly refused; the pass then
  // runs with the same bytes mapped to letters.
  std::string raw(reinterpret_cast<const char*>(data), 4), directions, outputOrder = "NESW";
  for (char c : raw) directions += "NESW"[static_cast<unsigned char>(c) % 4];
  if (ReadDirections(raw, outputOrder, &err)) Check(raw.find_first_not_of("NESW") == std::string::npos, "bad letters accepted");
  Check(ReadDirections(directions, outputOrder, &err), "valid direction string refused");
  int16_t height = int16_t(data[4] | data[5] << 8);
  if (height < 1) return 0;  // refused by the command line
  frameHeight = height;

  const uint8_t* image = data + kPrefix;
  const size_t imageSize = size - kPrefix;
  olc::Sprite sheet;
  const std::optional<Failure> refused = DecodeSheet(image, imageSize, &sheet);

  int plainW = 0, plainH = 0;
  if (refused) {
    Check(sheet.width == 0 && sheet.height == 0 && sheet.pColData.empty(), "failed load left pixels");
    Check(!refused->reason.empty(), "failed load without a reason");
    // A refused file that the decoder reads must be empty. Files the guards refuse are
    // kept from the decoder, which would go wrong on them.
    if (refused->reason == NotAnImage().reason && !LooksLikeJpeg(image, imageSize) &&
        PnmNumbersFit(image, imageSize) &&
        PlainDecode(image, imageSize, &plainW, &plainH))
      Check(plainW < 1 || plainH < 1, "a readable image was refused");
    return 0;
  }
  Check(PlainDecode(image, imageSize, &plainW, &plainH) && plainW == sheet.width &&
            plainH == sheet.height,
        "loaded size differs from the decoder's");
  Check(sheet.width > 0 && sheet.height > 0, "empty sheet loaded");
  Check(sheet.pColData.size() == size_t(sheet.width) * size_t(sheet.height), "pixel count differs from size");

  auto canvas = std::make_unique<olc::Sprite>(sheet.width, sheet.height);
  App().ReorderSheet(sheet, canvas.get(), RunGeometry(BlockAxis::kRows), false);
  Check(canvas->width == sheet.width && canvas->height == sheet.height, "canvas size differs");
  std::vector<unsigned char> png = EncodePng(*canvas);
  Check(!png.empty(), "canvas not encoded");
  const auto* canvasBytes = reinterpret_cast<const unsigned char*>(canvas->GetData());
  Check(png == StbEncodePng(canvasBytes, canvas->width, canvas->height), "written PNG differs from stb's");
  // The loaded sheet too, whose pixels are not masked: every alpha, every colour.
  const auto* sheetBytes = reinterpret_cast<const unsigned char*>(sheet.GetData());
  Check(EncodeRgbaPng(sheetBytes, sheet.width, sheet.height) == StbEncodePng(sheetBytes, sheet.width, sheet.height),
        "PNG of the loaded sheet differs from stb's");

  // What was written reads back as exactly the canvas.
  olc::Sprite back;
  Check(!DecodeSheet(png.data(), png.size(), &back), "written PNG unreadable");
  Check(back.width == canvas->width && back.height == canvas->height &&
            std::memcmp(back.GetData(), canvas->GetData(), canvas->pColData.size() * 4) == 0,
        "written PNG differs from the canvas");

  // So does the compact writer's, carrying the colour chunks the file has.
  PngChunks chunks = ReadColourChunks(image, imageSize);
  std::vector<unsigned char> compact = EncodeCompactPng(reinterpret_cast<const unsigned char*>(canvas->GetData()),
                                                        uint32_t(canvas->width), uint32_t(canvas->height), chunks, 1);
  olc::Sprite compactBack;
  Check(!DecodeSheet(compact.data(), compact.size(), &compactBack), "compact PNG unreadable");
  Check(compactBack.width == canvas->width && compactBack.height == canvas->height &&
            std::memcmp(compactBack.GetData(), canvas->GetData(), canvas->pColData.size() * 4) == 0,
        "compact PNG differs from the canvas");
  return 0;
}
