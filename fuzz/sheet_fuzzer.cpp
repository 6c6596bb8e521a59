// Feeds arbitrary bytes through the sheet loader's decode, the reorder pass and both PNG
// encoders (the compact one with the file's colour chunks), and checks what comes out:
// among other things, that our PNG writer gives exactly stb's bytes, and that the loader
// decodes every file as stb alone does.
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
#include "codec/compact_png.h"
#include "codec/png_chunks.h"
#include "codec/png_decode.h"
#include "codec/png_writer.h"
#include "codec/psd_matte.h"
#include "codec/sheet_decode.h"
#include "codec/sheet_failures.h"
#include "codec/sheet_save.h"
#include "codec/stb_guard.h"
#include "pass/example.h"
#include "sheet/run_config.h"
#include "stb_image.h"
#include "zlib.h"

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

// The IDAT data of a PNG whose chunks lie within it, joined as stb joins it.
std::string PngData(const uint8_t* file, size_t size) {
  std::string joined;
  for (size_t pos = 8; size - pos >= 12;) {
    const uint32_t length =
        uint32_t(file[pos]) << 24 | uint32_t(file[pos + 1]) << 16 | uint32_t(file[pos + 2]) << 8 | file[pos + 3];
    const std::string type(reinterpret_cast<const char*>(file + pos + 4), 4);
    if (type == "IEND" || length > size - pos - 12) break;
    if (type == "IDAT") joined.append(reinterpret_cast<const char*>(file + pos + 8), length);
    pos += 12 + length;
  }
  return joined;
}

// Whether zlib's own inflate reads the stream to its end (the Adler-32 aside, which stb
// does not check). stb's and libdeflate's inflates part ways only on streams it refuses:
// codes the format does not have, Huffman codes that do not add up.
bool SoundDeflate(const std::string& z) {
  if (z.size() < 2) return false;
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data() + 2));
  stream.avail_in = uInt(z.size() - 2);
  std::vector<unsigned char> out(size_t(1) << 16);
  int result = Z_OK;
  for (size_t total = 0; result == Z_OK && total < (size_t(256) << 20); total += out.size()) {
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    result = inflate(&stream, Z_NO_FLUSH);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

// The loader's decode against stb's alone: the same sheet or the same refusal, but where
// the compressed data is unsound. Returns whether the plain PNG decoder reads the file.
bool CheckSameAsStb(const uint8_t* image, size_t size, const std::optional<Failure>& refused,
                    const olc::Sprite& sheet) {
  olc::Sprite viaStb, plainSheet;
  const std::optional<Failure> stbRefused = DecodeSheetWithStb(image, size, &viaStb);
  const bool plain = PngChunksWithinFile(image, size) && DecodePlainPng(image, size, &plainSheet);
  const bool sound = !plain || SoundDeflate(PngData(image, size));
  if (refused || stbRefused) {
    if (!refused) Check(!sound, "read a file stb refuses");
    else Check(stbRefused && refused->reason == stbRefused->reason, "refused a file otherwise than stb");
    return plain;
  }
  if (sound)
    Check(sheet.width == viaStb.width && sheet.height == viaStb.height &&
              std::memcmp(sheet.GetData(), viaStb.GetData(), sheet.pColData.size() * 4) == 0,
          "loaded pixels differ from stb's");
  return plain;
}

// The indexed decode reads exactly the grey and palette files the loader reads with the
// plain decoder, to the loader's pixels, and leaves every other file alone.
void CheckIndexedDecode(const uint8_t* image, size_t size, const std::optional<Failure>& refused,
                        const olc::Sprite& sheet, bool plain, olc::IndexSprite* indexed) {
  const bool read = DecodeIndexedSheet(image, size, indexed);
  const bool greyOrPalette = size > 25 && (image[25] == 0 || image[25] == 3);  // IHDR's colour type
  Check(read == (!refused && plain && greyOrPalette), "indexed decode read other files than the loader's");
  if (!read) {
    Check(indexed->width == 0 && indexed->height == 0 && indexed->indices.empty(), "failed indexed decode left pixels");
    return;
  }
  const olc::Sprite widened = indexed->Widened();
  Check(widened.width == sheet.width && widened.height == sheet.height &&
            std::memcmp(widened.GetData(), sheet.GetData(), sheet.pColData.size() * 4) == 0,
        "indexed pixels differ from the loader's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPrefix) return 0;
  std::string err;
  // Raw bytes go through the argument check too, but are mostly refused; the pass then
  // runs with the same bytes mapped to letters.
  std::string raw(reinterpret_cast<const char*>(data), 4), directions, outputOrder = "NESW";
  for (char c : raw) directions += "NESW"[static_cast<unsigned char>(c) % 4];
  if (ReadDirections(raw, outputOrder, &err))
    Check(raw.find_first_not_of("NESW") == std::string::npos, "bad letters accepted");
  Check(ReadDirections(directions, outputOrder, &err), "valid direction string refused");
  int16_t height = int16_t(data[4] | data[5] << 8);
  if (height < 1) return 0;  // refused by the command line
  frameHeight = height;

  const uint8_t* image = data + kPrefix;
  const size_t imageSize = size - kPrefix;
  olc::Sprite sheet;
  const std::optional<Failure> refused = DecodeSheet(image, imageSize, &sheet);
  const bool plain = CheckSameAsStb(image, imageSize, refused, sheet);
  olc::IndexSprite indexed;
  CheckIndexedDecode(image, imageSize, refused, sheet, plain, &indexed);

  int plainW = 0, plainH = 0;
  if (refused) {
    Check(sheet.width == 0 && sheet.height == 0 && sheet.pColData.empty(), "failed load left pixels");
    Check(!refused->reason.empty(), "failed load without a reason");
    // A refused file that the decoder reads must be empty. Files the guards refuse are
    // kept from the decoder, which would go wrong on them.
    if (refused->reason == NotAnImage().reason && !LooksLikeJpeg(image, imageSize) && PnmNumbersFit(image, imageSize) &&
        PlainDecode(image, imageSize, &plainW, &plainH))
      Check(plainW < 1 || plainH < 1, "a readable image was refused");
    return 0;
  }
  Check(PlainDecode(image, imageSize, &plainW, &plainH) && plainW == sheet.width && plainH == sheet.height,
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
  // The indexed compact writer makes the same file of the same pixels.
  if (!indexed.indices.empty())
    Check(EncodeCompactPng(indexed, chunks, 1) ==
              EncodeCompactPng(sheetBytes, uint32_t(sheet.width), uint32_t(sheet.height), chunks, 1),
          "indexed compact PNG differs from the RGBA one");
  return 0;
}
