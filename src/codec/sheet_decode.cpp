#include "codec/sheet_decode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "codec/header_check.h"
#include "codec/inflate_limit.h"
#include "codec/png_decode.h"
#include "codec/psd_matte.h"
#include "codec/sheet_failures.h"
#include "codec/sheet_read.h"
#include "codec/stb_guard.h"
#include "codec/stb_header.h"
#include "stb_image.h"

namespace {

struct StbFree {
  void operator()(void* p) const { std::free(p); }
};

// Byte 17 of a TGA header, bit 4: pixels run right to left within each row.
constexpr size_t kTgaDescriptorByte = 17;
constexpr unsigned char kTgaRightToLeft = 0x10;

// A sheet that could not be loaded is left 0 x 0, never a size without pixels.
std::optional<Failure> Emptied(olc::Sprite* spr, Failure failure) {
  spr->pColData.clear();
  spr->width = 0;
  spr->height = 0;
  return failure;
}

// One pixel of `channels` 8-bit samples as RGBA, the way stb widens them: grey to R = G = B,
// alpha 255 where the file has none.
olc::Pixel ToRgba(const unsigned char* in, int channels) {
  switch (channels) {
    case 1: return olc::Pixel(in[0], in[0], in[0], 255);
    case 2: return olc::Pixel(in[0], in[0], in[0], in[1]);
    case 3: return olc::Pixel(in[0], in[1], in[2], 255);
    default: return olc::Pixel(in[0], in[1], in[2], in[3]);
  }
}

// The checks made on a whole file before any decoder sees it.
std::optional<Failure> RefusedBeforeDecoding(const unsigned char* data, size_t size, StbHeader* header) {
  if (size > size_t(INT_MAX)) return TooLargeToLoad();
  if (std::optional<Failure> refused = CheckHeader(data, size, size, true, header, nullptr)) return refused;
  if (header->format == StbHeader::Format::kPng && !PngChunksWithinFile(data, size)) return NotAnImage();
  return std::nullopt;
}

// The decode, with or without the plain PNG decoder.
std::optional<Failure> Decode(const unsigned char* data, size_t size, olc::Sprite* spr, bool plain_png) {
  StbHeader header;
  if (std::optional<Failure> refused = RefusedBeforeDecoding(data, size, &header))
    return Emptied(spr, std::move(*refused));
  if (plain_png && header.format == StbHeader::Format::kPng) {
    if (DecodePlainPng(data, size, spr)) {
      if (spr->width == header.width && spr->height == header.height) return std::nullopt;
      return Emptied(spr, NotAnImage());
    }
  }
  const uint64_t pixelCount = uint64_t(header.width) * uint64_t(header.height);

  // The white matte of a PSD with alpha is taken out here, not by stb (see psd_matte.h).
  std::optional<PsdAlpha> psd;
  try {
    if (header.format == StbHeader::Format::kPsd) psd = SeparatePsdAlpha(data, size);
  } catch (const std::bad_alloc&) {
    return Emptied(spr, TooLargeToLoad());
  }
  const unsigned char* decoded = psd ? psd->file.data() : data;

  // stb's PNM decoder keeps 16-bit samples in the file's byte order, so its 8-bit result is
  // each sample's low byte, and widening them to four channels overruns its buffer. Those
  // files are read with the file's own channels and 16 bits; a sample's first byte in
  // memory is its high byte in the file.
  const bool deepPnm = header.format == StbHeader::Format::kPnm && stbi_is_16_bit_from_memory(data, int(size));
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, StbFree> pixels;
  ClearStbFailureReason();
  const InflateLimit inflateLimit(decoded, size);
  if (deepPnm) {
    pixels.reset(reinterpret_cast<unsigned char*>(stbi_load_16_from_memory(data, int(size), &w, &h, &channels, 0)));
    if (pixels && channels >= 1 && channels <= 4 && w == header.width && h == header.height)
      for (size_t i = 0, n = size_t(w) * size_t(h) * size_t(channels); i < n; ++i)
        pixels.get()[i] = pixels.get()[2 * i];
  } else {
    pixels.reset(stbi_load_from_memory(decoded, int(size), &w, &h, &channels, 4));
    channels = 4;
  }
  if (!pixels) {
    if (inflateLimit.Exceeded()) return Emptied(spr, InflatesPastSize(header.width, header.height));
    // Where an allocation fails, stb does not always say why; everywhere else it does.
    const char* why = stbi_failure_reason();
    return Emptied(spr, !why || std::strcmp(why, "outofmem") == 0 ? NoMemoryToLoad() : NotAnImage());
  }
  // The decoder must have made the image its header announced, and nothing bigger.
  if (w != header.width || h != header.height || channels < 1 || channels > 4 ||
      (psd && psd->alpha.size() != pixelCount))
    return Emptied(spr, NotAnImage());
  if (psd) RemovePsdMatte(psd->alpha, pixels.get());

  try {
    spr->pColData.resize(size_t(pixelCount));
  } catch (const std::bad_alloc&) {
    return Emptied(spr, NoMemoryToLoad());
  }
  // stb's TGA decoder reads every row left to right, whatever the header says.
  const bool mirrored = header.format == StbHeader::Format::kTga && size > kTgaDescriptorByte &&
                        (data[kTgaDescriptorByte] & kTgaRightToLeft);
  for (size_t y = 0; y < size_t(h); ++y) {
    const unsigned char* in = pixels.get() + y * size_t(w) * size_t(channels);
    olc::Pixel* row = spr->pColData.data() + y * size_t(w);
    if (channels == 4) {
      const auto* rgba = reinterpret_cast<const olc::Pixel*>(in);
      if (mirrored) std::reverse_copy(rgba, rgba + w, row);
      else std::copy(rgba, rgba + w, row);
      continue;
    }
    for (size_t x = 0; x < size_t(w); ++x, in += channels) row[mirrored ? size_t(w) - 1 - x : x] = ToRgba(in, channels);
  }
  spr->width = w;
  spr->height = h;
  return std::nullopt;
}

}  // namespace

std::optional<Failure> DecodeSheet(const unsigned char* data, size_t size, olc::Sprite* spr) {
  return Decode(data, size, spr, true);
}

bool DecodeIndexedSheet(const unsigned char* data, size_t size, olc::IndexSprite* spr) {
  *spr = olc::IndexSprite();
  StbHeader header;
  if (RefusedBeforeDecoding(data, size, &header) || header.format != StbHeader::Format::kPng) return false;
  if (!DecodePlainPngIndices(data, size, spr)) return false;
  if (spr->width == header.width && spr->height == header.height) return true;
  *spr = olc::IndexSprite();
  return false;
}

std::optional<Failure> DecodeSheetWithStb(const unsigned char* data, size_t size, olc::Sprite* spr) {
  return Decode(data, size, spr, false);
}

std::optional<Failure> LoadSheet(const std::string& file, olc::Sprite* spr) {
  SheetRead read;
  std::optional<Failure> failed = read.Start(file);
  if (!failed) failed = read.Finish();
  if (failed) return Emptied(spr, std::move(*failed));
  return DecodeSheet(read.bytes().data(), read.bytes().size(), spr);
}
