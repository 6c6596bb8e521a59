#include "codec/png_decode.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint32_t(uint8_t(name[3]));
}

uint32_t Be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

constexpr unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr size_t kFrameBytes = 12;                // length, type and CRC around a chunk's data
constexpr uint32_t kMaxSide = uint32_t(1) << 24;  // stb's largest width or height
// A chunk type whose first letter is lower case may be skipped by a reader that does not
// know it; any other must be understood.
constexpr uint32_t kAncillaryBit = uint32_t(1) << 29;

enum Colour : unsigned { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// What stb gets from the file's chunks, read in its order and with its checks.
struct PngLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  unsigned depth = 0;
  unsigned colour = 0;
  unsigned channels = 0;  // samples per pixel in the file
  // stb's palette: entries never set are 0, 0, 0, 0 (its buffer starts zeroed), so an index
  // beyond the palette is a transparent black pixel.
  unsigned char palette[256][4] = {};
  unsigned paletteEntries = 0;
  bool hasKey = false;  // a tRNS colour key on grey or RGB
  unsigned char key[3] = {};
  std::vector<std::pair<const unsigned char*, size_t>> data;  // the IDAT chunks
  size_t dataBytes = 0;
};

bool Supported(unsigned colour, unsigned depth) {
  switch (colour) {
    case kGrey:
    case kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgba: return depth == 8;
    default: return false;
  }
}

// The scale stb applies to grey samples (and colour keys) of fewer than 8 bits.
unsigned GreyScale(unsigned depth) { return depth == 1 ? 0xff : depth == 2 ? 0x55 : depth == 4 ? 0x11 : 1; }

bool ReadHeaderChunk(const unsigned char* body, uint32_t length, PngLayout* png) {
  if (length != 13) return false;
  png->width = Be32(body);
  png->height = Be32(body + 4);
  png->depth = body[8];
  png->colour = body[9];
  const bool compression = body[10], filterMethod = body[11], interlaced = body[12];
  if (png->width == 0 || png->height == 0 || png->width > kMaxSide || png->height > kMaxSide) return false;
  if (!Supported(png->colour, png->depth) || compression || filterMethod || interlaced) return false;
  png->channels = png->colour == kRgb ? 3 : png->colour == kGreyAlpha ? 2 : png->colour == kRgba ? 4 : 1;
  const uint32_t limitChannels = png->colour == kPalette ? 4 : png->channels;
  return (uint32_t(1) << 30) / png->width / limitChannels >= png->height;
}

// Walks the chunks as stb does; false wherever stb would refuse the file or reads it in a
// way this decoder does not (an Apple CgBI file).
bool ReadChunks(const unsigned char* file, size_t size, PngLayout* png) {
  if (size < sizeof kSignature || std::memcmp(file, kSignature, sizeof kSignature) != 0) return false;
  bool headerSeen = false;
  for (size_t pos = sizeof kSignature; size - pos >= kFrameBytes;) {
    const uint32_t length = Be32(file + pos);
    const uint32_t type = Be32(file + pos + 4);
    const unsigned char* body = file + pos + 8;
    if (type == ChunkType("IEND")) return headerSeen && png->dataBytes > 0;
    if (length > size - pos - kFrameBytes) return false;
    if (!headerSeen && type != ChunkType("IHDR")) return false;
    switch (type) {
      case ChunkType("IHDR"):
        if (headerSeen || !ReadHeaderChunk(body, length, png)) return false;
        headerSeen = true;
        break;
      case ChunkType("PLTE"):
        if (length > 256 * 3 || length % 3 != 0) return false;
        png->paletteEntries = length / 3;
        for (unsigned i = 0; i < png->paletteEntries; ++i) {
          std::memcpy(png->palette[i], body + 3 * i, 3);
          png->palette[i][3] = 255;
        }
        break;
      case ChunkType("tRNS"):
        if (png->dataBytes > 0) return false;
        if (png->colour == kPalette) {
          if (png->paletteEntries == 0 || length > png->paletteEntries) return false;
          for (uint32_t i = 0; i < length; ++i) png->palette[i][3] = body[i];
        } else {
          if (png->channels % 2 == 0 || length != png->channels * 2) return false;
          png->hasKey = true;
          // Only the low byte of each 16-bit sample counts, times the grey scale, in 8 bits.
          for (unsigned k = 0; k < png->channels; ++k) png->key[k] = uint8_t(body[2 * k + 1] * GreyScale(png->depth));
        }
        break;
      case ChunkType("IDAT"):
        if (png->colour == kPalette && png->paletteEntries == 0) return false;
        if (length > 0) png->data.emplace_back(body, length);
        png->dataBytes += length;
        break;
      case ChunkType("CgBI"): return false;
      default:
        if (!(type & kAncillaryBit)) return false;
        break;
    }
    pos += kFrameBytes + length;
  }
  return false;
}

// A buffer each thread keeps from one file to the next, so that a decode finds its pages
// already mapped instead of having the system map and clear fresh ones every time. One
// larger than kKeptBytes (more than the rows of an LPC sheet of 4-bit palette take) is
// given back once used: the memory a run may take counts the sheets, not these.
class ScratchBuffer {
 public:
  static constexpr size_t kKeptBytes = size_t(1) << 20;
  unsigned char* Get(size_t bytes) {
    if (bytes > capacity_) {
      memory_.reset();
      capacity_ = 0;
      memory_.reset(new (std::nothrow) unsigned char[bytes]);
      if (!memory_) return nullptr;
      capacity_ = bytes;
    }
    return memory_.get();
  }
  void Trim() {
    if (capacity_ > kKeptBytes) {
      memory_.reset();
      capacity_ = 0;
    }
  }

 private:
  std::unique_ptr<unsigned char[]> memory_;
  size_t capacity_ = 0;
};

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

thread_local ScratchBuffer compressedScratch, rowScratch;
thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor;

struct TrimOnExit {
  ~TrimOnExit() {
    compressedScratch.Trim();
    rowScratch.Trim();
  }
};

// stb's zlib header checks: two bytes and more after them, deflate, no preset dictionary.
bool ZlibHeaderSound(const unsigned char* z, size_t size) {
  if (size <= 2) return false;
  const unsigned cmf = z[0], flg = z[1];
  return (cmf * 256 + flg) % 31 == 0 && !(flg & 32) && (cmf & 15) == 8;
}

int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes one row's filter in place; `prior` is the row above, already undone, or null for
// the first row (whose row above counts as zeros). Bytes of the pixel to the left of the
// first count as zeros too.
template <unsigned Bpp>
void Unfilter(unsigned filter, unsigned char* cur, const unsigned char* prior, size_t n) {
  switch (filter) {
    case 1:
      for (size_t i = Bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - Bpp]);
      break;
    case 2:
      if (prior)
        for (size_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + prior[i]);
      break;
    case 3:
      if (prior) {
        for (size_t i = 0; i < Bpp && i < n; ++i) cur[i] = uint8_t(cur[i] + (prior[i] >> 1));
        for (size_t i = Bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + ((prior[i] + cur[i - Bpp]) >> 1));
      } else {
        for (size_t i = Bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + (cur[i - Bpp] >> 1));
      }
      break;
    case 4:
      if (prior) {
        for (size_t i = 0; i < Bpp && i < n; ++i) cur[i] = uint8_t(cur[i] + prior[i]);
        for (size_t i = Bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + Paeth(cur[i - Bpp], prior[i], prior[i - Bpp]));
      } else {
        for (size_t i = Bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - Bpp]);
      }
      break;
    default: break;
  }
}

void UnfilterRow(unsigned bpp, unsigned filter, unsigned char* cur, const unsigned char* prior, size_t n) {
  switch (bpp) {
    case 1: return Unfilter<1>(filter, cur, prior, n);
    case 2: return Unfilter<2>(filter, cur, prior, n);
    case 3: return Unfilter<3>(filter, cur, prior, n);
    default: return Unfilter<4>(filter, cur, prior, n);
  }
}

// The RGBA pixel of each value of a grey or palette sample, as stb widens it.
struct SampleColours {
  unsigned char rgba[256][4] = {};
  explicit SampleColours(const PngLayout& png) {
    if (png.colour == kPalette) {
      std::memcpy(rgba, png.palette, sizeof png.palette);
      return;
    }
    const unsigned scale = GreyScale(png.depth);
    for (unsigned s = 0; s < (1u << png.depth); ++s) {
      const uint8_t grey = uint8_t(s * scale);
      rgba[s][0] = rgba[s][1] = rgba[s][2] = grey;
      rgba[s][3] = png.hasKey && grey == png.key[0] ? 0 : 255;
    }
  }
};

// What each value of a byte of samples of `Depth` bits (the first in its high bits) comes
// out as, `Size` bytes a sample, one after another: a row is then one copy per byte.
template <unsigned Depth, size_t Size>
struct ByteSamples {
  static constexpr unsigned kPerByte = 8 / Depth;
  unsigned char samples[256][kPerByte * Size];
  // `values`: the `Size` bytes each sample value comes out as, in order of value.
  explicit ByteSamples(const unsigned char* values) {
    for (unsigned byte = 0; byte < 256; ++byte)
      for (unsigned k = 0; k < kPerByte; ++k)
        std::memcpy(samples[byte] + Size * k, values + Size * ((byte >> (8 - Depth * (k + 1))) & ((1u << Depth) - 1)),
                    Size);
  }
  void Expand(const unsigned char* in, size_t width, unsigned char* out) const {
    const size_t whole = width / kPerByte;
    for (size_t i = 0; i < whole; ++i, out += sizeof samples[0]) std::memcpy(out, samples[in[i]], sizeof samples[0]);
    // The last byte's samples beyond the width are padding.
    if (width % kPerByte) std::memcpy(out, samples[in[whole]], (width % kPerByte) * Size);
  }
};

// Rows of samples of 1, 2, 4 or 8 bits into `Size` bytes a sample, given by its value.
template <size_t Size>
class SampleExpander {
 public:
  // `values`: 2^depth samples of `Size` bytes, in order of value.
  SampleExpander(unsigned depth, const unsigned char* values) : values_(values) {
    if (depth == 1) one_.emplace(values);
    if (depth == 2) two_.emplace(values);
    if (depth == 4) four_.emplace(values);
  }
  void Expand(const unsigned char* in, size_t width, unsigned char* out) const {
    if (one_) return one_->Expand(in, width, out);
    if (two_) return two_->Expand(in, width, out);
    if (four_) return four_->Expand(in, width, out);
    if constexpr (Size == 1) std::memcpy(out, in, width);
    else
      for (size_t x = 0; x < width; ++x, out += Size) std::memcpy(out, values_ + Size * in[x], Size);
  }

 private:
  const unsigned char* values_;
  std::optional<ByteSamples<1, Size>> one_;
  std::optional<ByteSamples<2, Size>> two_;
  std::optional<ByteSamples<4, Size>> four_;
};

// Rows of the file into RGBA pixels, with whatever each form needs made once per image.
class RowWidener {
 public:
  explicit RowWidener(const PngLayout& png) : png_(png), colours_(png), samples_(png.depth, &colours_.rgba[0][0]) {}
  RowWidener(const RowWidener&) = delete;
  RowWidener& operator=(const RowWidener&) = delete;
  void Widen(const unsigned char* in, size_t width, unsigned char* out) const {
    switch (png_.colour) {
      case kRgba: std::memcpy(out, in, width * 4); return;
      case kRgb:
        for (size_t x = 0; x < width; ++x, in += 3, out += 4) {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
          out[3] = png_.hasKey && in[0] == png_.key[0] && in[1] == png_.key[1] && in[2] == png_.key[2] ? 0 : 255;
        }
        return;
      case kGreyAlpha:
        for (size_t x = 0; x < width; ++x, in += 2, out += 4) {
          out[0] = out[1] = out[2] = in[0];
          out[3] = in[1];
        }
        return;
      default: return samples_.Expand(in, width, out);  // grey or palette
    }
  }

 private:
  const PngLayout& png_;
  const SampleColours colours_;
  SampleExpander<4> samples_;  // points into colours_
};

// The colour of each of the 256 index values of a grey or palette file: a row holding
// every sample value, widened as the file's rows are. Values no sample can hold (past
// 2^depth) are the blank pixel.
std::array<olc::Pixel, 256> IndexColours(const PngLayout& png) {
  const size_t values = size_t(1) << png.depth;
  unsigned char row[256] = {};
  for (size_t v = 0; v < values; ++v) {
    const size_t bit = v * png.depth;
    row[bit / 8] = uint8_t(row[bit / 8] | v << (8 - png.depth - bit % 8));
  }
  std::array<olc::Pixel, 256> colours;
  colours.fill(olc::BLANK);
  RowWidener(png).Widen(row, values, reinterpret_cast<unsigned char*>(colours.data()));
  return colours;
}

// The image data inflated into this thread's scratch, each row of `rowBytes` behind its
// filter type; null where the file is left to stb.
struct FilteredRows {
  unsigned char* bytes = nullptr;
  size_t rowBytes = 0;
};

FilteredRows InflateImage(const PngLayout& png) {
  // The zlib stream, in one piece: in place when the file has a single IDAT.
  const unsigned char* z = png.data[0].first;
  if (png.data.size() > 1) {
    unsigned char* joined = compressedScratch.Get(png.dataBytes);
    if (!joined) return {};
    size_t at = 0;
    for (const auto& [chunk, length] : png.data) {
      std::memcpy(joined + at, chunk, length);
      at += length;
    }
    z = joined;
  }
  if (!ZlibHeaderSound(z, png.dataBytes)) return {};

  const unsigned bitsPerPixel = png.channels * png.depth;
  const size_t rowBytes = (size_t(png.width) * bitsPerPixel + 7) / 8;
  const size_t imageBytes = (rowBytes + 1) * png.height;
  unsigned char* raw = rowScratch.Get(imageBytes);
  if (!raw) return {};
  if (!decompressor) decompressor.reset(libdeflate_alloc_decompressor());
  if (!decompressor) return {};
  size_t consumed = 0, inflated = 0;
  // The zlib header is checked above and its Adler-32 is not, as stb does not check it.
  const libdeflate_result inflate = libdeflate_deflate_decompress_ex(decompressor.get(), z + 2, png.dataBytes - 2, raw,
                                                                     imageBytes, &consumed, &inflated);
  // Data that inflates to more or less than the image's rows is stb's to refuse (more does
  // not fit: the inflate stops there). So is a stream that ends within two bytes of the
  // data's end (where the Adler-32 would be), on which stb gives up.
  if (inflate != LIBDEFLATE_SUCCESS || inflated != imageBytes || 2 + consumed + 4 > png.dataBytes) return {};
  return {raw, rowBytes};
}

// Undoes each row's filter in place, top to bottom, handing it to `take(y, row)` once done;
// false at a filter type stb refuses, which may come after rows were taken.
template <typename TakeRow>
bool UnfilterRows(const PngLayout& png, const FilteredRows& rows, TakeRow take) {
  const unsigned bpp = png.depth < 8 ? 1 : png.channels;
  const size_t stride = rows.rowBytes + 1;
  const unsigned char* prior = nullptr;
  for (size_t y = 0; y < png.height; ++y) {
    unsigned char* row = rows.bytes + y * stride;
    const unsigned filter = row[0];
    if (filter > 4) return false;
    UnfilterRow(bpp, filter, row + 1, prior, rows.rowBytes);
    take(y, row + 1);
    prior = row + 1;
  }
  return true;
}

}  // namespace

bool DecodePlainPng(const unsigned char* data, size_t size, olc::Sprite* spr) {
  constexpr bool kLeftToStb = false;
  PngLayout png;
  if (!ReadChunks(data, size, &png)) return kLeftToStb;
  TrimOnExit trim;
  const FilteredRows rows = InflateImage(png);
  if (!rows.bytes) return kLeftToStb;
  std::vector<olc::Pixel> pixels;
  try {
    pixels.resize(size_t(png.width) * png.height);
  } catch (const std::bad_alloc&) {
    return kLeftToStb;
  }
  const RowWidener widener(png);
  const bool unfiltered = UnfilterRows(png, rows, [&](size_t y, const unsigned char* row) {
    widener.Widen(row, png.width, reinterpret_cast<unsigned char*>(pixels.data() + y * png.width));
  });
  if (!unfiltered) return kLeftToStb;
  spr->pColData = std::move(pixels);
  spr->width = int(png.width);
  spr->height = int(png.height);
  return true;
}

bool DecodePlainPngIndices(const unsigned char* data, size_t size, olc::IndexSprite* spr) {
  PngLayout png;
  if (!ReadChunks(data, size, &png) || (png.colour != kGrey && png.colour != kPalette)) return false;
  TrimOnExit trim;
  const FilteredRows rows = InflateImage(png);
  if (!rows.bytes) return false;
  olc::IndexSprite image;
  try {
    image = olc::IndexSprite(int32_t(png.width), int32_t(png.height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  unsigned char identity[16];
  for (unsigned v = 0; v < 16; ++v) identity[v] = uint8_t(v);
  const SampleExpander<1> unpacker(png.depth, identity);
  const bool unfiltered = UnfilterRows(png, rows, [&](size_t y, const unsigned char* row) {
    unpacker.Expand(row, png.width, image.indices.data() + y * png.width);
  });
  if (!unfiltered) return false;
  image.palette = IndexColours(png);
  const auto blank = std::find(image.palette.begin(), image.palette.end(), olc::BLANK);
  image.blank = blank == image.palette.end() ? 0 : uint8_t(blank - image.palette.begin());
  *spr = std::move(image);
  return true;
}
