#include "codec/compact_png.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "base/thread_pool.h"
#include "codec/png_filter.h"
#include "codec/png_format.h"
#include "olc/sprite.h"

namespace {

// libdeflate's strongest level: near-optimal parsing with dynamic Huffman blocks. On sprite
// art it costs about 0.4 us a byte (level 8: 0.015 us), most of it in weighing every length
// of the many mid-length matches such art is made of, ten passes over. On data of 4 bits a
// pixel or more that is several times all the rest of a run's work, for 5-13 % less output,
// so there the final pass uses level 8, the lazy parser's best buy (level 9 costs 40 % more
// for 0-4 % less; levels 10 and 11 cost 5-15 times as much and are often larger than 9). The
// strongest level is kept where its cost stays small: data of at most 2 bits a pixel, small
// images, and image data of at most kCheapBytes (a few milliseconds).
constexpr int kStrongestLevel = 12;
constexpr int kSheetLevel = 8;
constexpr size_t kCheapBytes = size_t(16) << 10;
// Trials are judged at a quick level: on sprite art it ranks filter strategies and colour
// types as levels 9 and 12 do, at a third of level 8's cost (levels 1 to 4, cheaper
// still, misjudge large sheets).
constexpr int kTrialLevel = 6;
// Below this many bytes of image data, trials run one after another: threads would cost
// more than they save.
constexpr size_t kParallelTrialBytes = size_t(4) << 20;
// Image data per IDAT chunk; a chunk's length must stay below 2^31.
constexpr size_t kMaxIdatBytes = size_t(1) << 30;

enum class Strategy { kNone, kPaeth, kMinimumSum };

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One per thread, kept for the thread's later images: setting one up at this level costs.
libdeflate_compressor* Compressor(int level) {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> byLevel[kStrongestLevel + 1];
  auto& compressor = byLevel[level];
  if (!compressor) compressor.reset(libdeflate_alloc_compressor(level));
  if (!compressor) throw std::bad_alloc();
  return compressor.get();
}

// A buffer whose bytes are left unset, so that pages never written cost no memory.
struct Bytes {
  std::unique_ptr<unsigned char[]> data;
  size_t size = 0;
};

Bytes Allocate(size_t size) { return Bytes{std::unique_ptr<unsigned char[]>(new unsigned char[size]), size}; }

int Channels(PngColourType type) {
  switch (type) {
    case PngColourType::kGrey: return 1;
    case PngColourType::kGreyAlpha: return 2;
    case PngColourType::kRgb: return 3;
    case PngColourType::kRgba: return 4;
    case PngColourType::kPalette: return 1;
  }
  return 4;
}

size_t RowBytes(const PngFormat& format, uint32_t width) {
  return (size_t(width) * size_t(Channels(format.type) * format.bitDepth) + 7) / 8;
}

// Palette entries: the ones not fully opaque first, so that tRNS stops after the last of
// them; within each group by value, so the same pixels always give the same file.
std::vector<uint32_t> PaletteOrder(std::vector<uint32_t> colours) {
  std::sort(colours.begin(), colours.end(), [](uint32_t a, uint32_t b) {
    bool opaqueA = PixelAlpha(a) == 255, opaqueB = PixelAlpha(b) == 255;
    return opaqueA != opaqueB ? opaqueB : a < b;
  });
  return colours;
}

// Colour to palette index, for at most 256 colours.
class PaletteIndex {
 public:
  explicit PaletteIndex(const std::vector<uint32_t>& palette) {
    for (size_t i = 0; i < palette.size(); ++i) {
      size_t slot = ColourSlot(palette[i], kSlots);
      while (used_[slot]) slot = (slot + 1) & (kSlots - 1);
      used_[slot] = true;
      colours_[slot] = palette[i];
      indices_[slot] = uint8_t(i);
    }
  }
  // REQUIRES: `rgba` is in the palette.
  uint8_t Of(uint32_t rgba) const {
    size_t slot = ColourSlot(rgba, kSlots);
    while (colours_[slot] != rgba) slot = (slot + 1) & (kSlots - 1);
    return indices_[slot];
  }

 private:
  static constexpr size_t kSlots = 1024;
  uint32_t colours_[kSlots] = {};
  uint8_t indices_[kSlots] = {};
  bool used_[kSlots] = {};
};

// The image's rows in `format`, without filter bytes. RGBA needs no copy.
struct PackedImage {
  Bytes owned;
  const unsigned char* rows = nullptr;
  size_t rowBytes = 0;
};

// A colour's sample in a one-channel format: its palette index, or its grey level at the
// format's depth.
class OneChannelValues {
 public:
  OneChannelValues(const PngFormat& format, const std::vector<uint32_t>& palette)
      : maxValue_((1u << format.bitDepth) - 1) {
    if (format.type == PngColourType::kPalette) index_ = std::make_unique<PaletteIndex>(palette);
  }
  // REQUIRES: `rgba` is in the palette, or grey of a level the depth holds.
  unsigned Of(uint32_t rgba) const {
    // exact: every grey value is a multiple of 255 / max
    return index_ ? index_->Of(rgba) : PixelRed(rgba) * maxValue_ / 255;
  }

 private:
  unsigned maxValue_;
  std::unique_ptr<PaletteIndex> index_;
};

// Sets sample `x` of a row of `depth`-bit samples whose bits below 8 start cleared.
void PutSample(unsigned char* row, size_t x, int depth, unsigned value) {
  if (depth == 8) {
    row[x] = uint8_t(value);
    return;
  }
  const size_t bit = x * size_t(depth);
  row[bit / 8] |= uint8_t(value << (8 - depth - bit % 8));
}

PackedImage Pack(const unsigned char* rgba, uint32_t width, uint32_t height, const PngFormat& format,
                 const std::vector<uint32_t>& palette) {
  PackedImage packed;
  packed.rowBytes = RowBytes(format, width);
  if (format.type == PngColourType::kRgba) {
    packed.rows = rgba;
    return packed;
  }
  packed.owned = Allocate(packed.rowBytes * height);
  packed.rows = packed.owned.data.get();
  const int depth = format.bitDepth;
  if (Channels(format.type) == 1) {
    const OneChannelValues values(format, palette);
    for (size_t y = 0; y < height; ++y) {
      const unsigned char* in = rgba + y * size_t(width) * 4;
      unsigned char* out = packed.owned.data.get() + y * packed.rowBytes;
      if (depth < 8) std::memset(out, 0, packed.rowBytes);
      uint32_t lastPixel = 0;
      unsigned lastValue = 0;
      bool haveLast = false;
      for (size_t x = 0; x < width; ++x, in += 4) {
        const uint32_t p = LoadPixel(in);
        if (!haveLast || p != lastPixel) lastValue = values.Of(p), lastPixel = p, haveLast = true;
        PutSample(out, x, depth, lastValue);
      }
    }
    return packed;
  }
  for (size_t y = 0; y < height; ++y) {
    const unsigned char* in = rgba + y * size_t(width) * 4;
    unsigned char* out = packed.owned.data.get() + y * packed.rowBytes;
    if (format.type == PngColourType::kRgb) {
      for (size_t x = 0; x < width; ++x, in += 4) std::memcpy(out + 3 * x, in, 3);
    } else {  // grey + alpha
      for (size_t x = 0; x < width; ++x, in += 4) {
        out[2 * x] = in[0];
        out[2 * x + 1] = in[3];
      }
    }
  }
  return packed;
}

// One row of indices as samples of `Depth` bits, each through `values`, the first in the
// high bits of its byte and the last byte's unused bits cleared.
template <int Depth>
void PackIndexRow(const uint8_t* in, size_t width, const std::array<uint8_t, 256>& values, unsigned char* out) {
  constexpr size_t kPerByte = 8 / Depth;
  const size_t whole = width / kPerByte;
  for (size_t b = 0; b < whole; ++b, in += kPerByte) {
    unsigned byte = 0;
    for (size_t k = 0; k < kPerByte; ++k) byte = byte << Depth | values[in[k]];
    out[b] = uint8_t(byte);
  }
  if (const size_t rest = width % kPerByte) {
    unsigned byte = 0;
    for (size_t k = 0; k < rest; ++k) byte = byte << Depth | values[in[k]];
    out[whole] = uint8_t(byte << (Depth * (kPerByte - rest)));
  }
}

// The indices of `image` in a one-channel `format`, each through `values`: the sample of the
// index's colour.
PackedImage PackIndices(const olc::IndexSprite& image, const PngFormat& format,
                        const std::array<uint8_t, 256>& values) {
  PackedImage packed;
  const size_t width = size_t(image.width), height = size_t(image.height);
  packed.rowBytes = RowBytes(format, uint32_t(width));
  packed.owned = Allocate(packed.rowBytes * height);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* in = image.indices.data() + y * width;
    unsigned char* out = packed.owned.data.get() + y * packed.rowBytes;
    switch (format.bitDepth) {
      case 1: PackIndexRow<1>(in, width, values, out); break;
      case 2: PackIndexRow<2>(in, width, values, out); break;
      case 4: PackIndexRow<4>(in, width, values, out); break;
      default: PackIndexRow<8>(in, width, values, out); break;
    }
  }
  packed.rows = packed.owned.data.get();
  return packed;
}

// Which of the 256 indices the pixels use. Runs of one index are the rule in sprite art:
// eight pixels that repeat the eight before them are passed over.
std::array<bool, 256> UsedIndices(const std::vector<uint8_t>& indices) {
  std::array<bool, 256> used{};
  const size_t n = indices.size();
  size_t i = 0;
  uint64_t previous = 0;
  for (bool first = true; i + 8 <= n; i += 8, first = false) {
    uint64_t eight;
    std::memcpy(&eight, indices.data() + i, 8);
    if (!first && eight == previous) continue;
    previous = eight;
    for (size_t k = 0; k < 8; ++k) used[indices[i + k]] = true;
  }
  for (; i < n; ++i) used[indices[i]] = true;
  return used;
}

// The sum of the bytes' magnitudes read as signed.
uint64_t SignedSum(const unsigned char* bytes, size_t size) {
  // Summed in 32 bits a stretch at a time, which vectorises well and cannot overflow.
  constexpr size_t kStretch = size_t(1) << 24;
  uint64_t sum = 0;
  for (size_t from = 0; from < size; from += kStretch) {
    uint32_t part = 0;
    const size_t to = std::min(size, from + kStretch);
    for (size_t i = from; i < to; ++i) {
      const int8_t v = int8_t(bytes[i]);
      part += uint32_t(v < 0 ? -v : v);
    }
    sum += part;
  }
  return sum;
}

// The image data before deflate, each row behind its filter byte, into `out`: its
// buffer is used again when it has the size, since fresh pages cost the kernel a clearing.
void FilterImage(const PackedImage& image, uint32_t height, size_t bpp, Strategy strategy, Bytes* out) {
  const size_t rowBytes = image.rowBytes, lineBytes = rowBytes + 1;
  Bytes& filtered = *out;
  if (!filtered.data || filtered.size != lineBytes * height) filtered = Allocate(lineBytes * height);
  Bytes trial = strategy == Strategy::kMinimumSum ? Allocate(rowBytes) : Bytes{};
  const std::vector<unsigned char> zeros(strategy == Strategy::kNone ? 0 : rowBytes, 0);
  for (size_t y = 0; y < height; ++y) {
    const unsigned char* row = image.rows + y * rowBytes;
    const unsigned char* previous = y ? row - rowBytes : zeros.data();
    unsigned char* line = filtered.data.get() + y * lineBytes;
    PngFilter chosen = strategy == Strategy::kPaeth ? PngFilter::kPaeth : PngFilter::kNone;
    if (strategy == Strategy::kMinimumSum) {
      uint64_t best = UINT64_MAX;
      for (PngFilter f : {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp, PngFilter::kAverage, PngFilter::kPaeth}) {
        const unsigned char* bytes = row;
        if (f != PngFilter::kNone) {
          ApplyFilter(f, row, previous, rowBytes, bpp, trial.data.get());
          bytes = trial.data.get();
        }
        uint64_t sum = SignedSum(bytes, rowBytes);
        if (sum < best) best = sum, chosen = f;
      }
    }
    line[0] = uint8_t(chosen);
    ApplyFilter(chosen, row, previous, rowBytes, bpp, line + 1);
  }
}

Bytes Deflate(const Bytes& data, int level) {
  libdeflate_compressor* compressor = Compressor(level);
  Bytes out = Allocate(libdeflate_zlib_compress_bound(compressor, data.size));
  out.size = libdeflate_zlib_compress(compressor, data.data.get(), data.size, out.data.get(), out.size);
  if (out.size == 0) throw std::bad_alloc();  // cannot happen with the bound's room
  return out;
}

struct Trial {
  size_t format;  // index into the candidate formats
  Strategy strategy;
  size_t size = 0;  // deflated at the trial level
};

// The bytes of the PLTE and tRNS chunks a file in `format` has.
size_t ColourChunkBytes(const PngFormat& format, const std::vector<uint32_t>& palette) {
  if (format.type == PngColourType::kPalette) {
    const size_t translucent =
        size_t(std::count_if(palette.begin(), palette.end(), [](uint32_t p) { return PixelAlpha(p) != 255; }));
    return 12 + 3 * palette.size() + (translucent ? 12 + translucent : 0);
  }
  if (!format.blankKey) return 0;
  return format.type == PngColourType::kGrey ? 14 : 18;
}

std::vector<Strategy> StrategiesFor(const PngFormat& format) {
  if (format.type == PngColourType::kPalette || format.bitDepth < 8) return {Strategy::kNone};
  return {Strategy::kMinimumSum, Strategy::kNone, Strategy::kPaeth};
}

size_t FilterBytesPerPixel(const PngFormat& format) {
  return std::max<size_t>(1, size_t(Channels(format.type) * format.bitDepth) / 8);
}

// `chunks` without its iCCP chunk.
std::vector<unsigned char> WithoutProfile(const std::vector<unsigned char>& chunks) {
  std::vector<unsigned char> kept;
  for (size_t at = 0; at + kChunkFrameBytes <= chunks.size();) {
    size_t end = std::min(at + kChunkFrameBytes + ReadBigEndian(&chunks[at]), chunks.size());
    if (std::memcmp(&chunks[at + 4], "iCCP", 4) != 0)
      kept.insert(kept.end(), chunks.begin() + std::ptrdiff_t(at), chunks.begin() + std::ptrdiff_t(end));
    at = end;
  }
  return kept;
}

std::vector<unsigned char> AssemblePng(uint32_t width, uint32_t height, const PngFormat& format,
                                       const std::vector<unsigned char>& chunks, const std::vector<uint32_t>& palette,
                                       const Bytes& deflated) {
  std::vector<unsigned char> png(kPngSignature, kPngSignature + sizeof kPngSignature);
  png.reserve(png.size() + 25 + chunks.size() + 12 + 4 * 256 + deflated.size + 24);
  const auto header = ImageHeader(width, height, format.bitDepth, int(format.type));
  AppendChunk(&png, "IHDR", header.data(), header.size());
  png.insert(png.end(), chunks.begin(), chunks.end());
  if (format.type == PngColourType::kPalette) {
    std::vector<unsigned char> colours, alphas;
    for (uint32_t p : palette) {
      colours.insert(colours.end(), {PixelRed(p), PixelGreen(p), PixelBlue(p)});
      if (PixelAlpha(p) != 255) alphas.push_back(PixelAlpha(p));
    }
    AppendChunk(&png, "PLTE", colours.data(), colours.size());
    if (!alphas.empty()) AppendChunk(&png, "tRNS", alphas.data(), alphas.size());
  } else if (format.blankKey) {
    // The key is black, 0 at every depth: 2 bytes for grey, 6 for RGB.
    const unsigned char zeros[6] = {};
    AppendChunk(&png, "tRNS", zeros, format.type == PngColourType::kGrey ? 2 : 6);
  }
  for (size_t at = 0; at < deflated.size; at += kMaxIdatBytes)
    AppendChunk(&png, "IDAT", deflated.data.get() + at, std::min(kMaxIdatBytes, deflated.size - at));
  AppendChunk(&png, "IEND", nullptr, 0);
  return png;
}

// What the census of an image's colours decides: the formats to try, the palette, and the
// chunks written after the header.
struct EncodingPlan {
  std::vector<PngFormat> formats;
  std::vector<uint32_t> palette;  // in file order, when the colours fit one
  std::vector<unsigned char> chunks;
};

EncodingPlan PlanEncoding(const ColourCensus& census, const PngChunks& chunks, size_t pixelCount) {
  EncodingPlan plan;
  ProfileSpace profile = chunks.profile;
  if (profile == ProfileSpace::kGrey && !census.AllGrey()) {
    plan.chunks = WithoutProfile(chunks.bytes);
    profile = ProfileSpace::kNone;
  } else {
    plan.chunks = chunks.bytes;
  }
  plan.formats = CandidateFormats(census, profile, pixelCount);
  if (census.PaletteFits()) plan.palette = PaletteOrder(census.Colours());
  return plan;
}

// The smallest file of the image packed in each of the plan's formats: filter strategies
// tried on each, the best deflated and assembled.
std::vector<unsigned char> EncodePacked(uint32_t width, uint32_t height, const EncodingPlan& plan,
                                        const std::vector<PackedImage>& packed, unsigned threads) {
  const std::vector<PngFormat>& formats = plan.formats;
  std::vector<Trial> trials;
  for (size_t f = 0; f < formats.size(); ++f)
    for (Strategy strategy : StrategiesFor(formats[f])) trials.push_back({f, strategy});
  auto filter = [&](const Trial& trial, Bytes* out) {
    FilterImage(packed[trial.format], height, FilterBytesPerPixel(formats[trial.format]), trial.strategy, out);
  };
  // The first trial and the final pass share one buffer.
  Bytes filtered;
  size_t best = 0;
  if (trials.size() > 1) {
    const bool large = packed[0].rowBytes * height >= kParallelTrialBytes;
    ForEachIndex(trials.size(), large ? threads : 1, [&](size_t i) {
      Bytes own;
      Bytes* buffer = large && i != 0 ? &own : &filtered;
      filter(trials[i], buffer);
      trials[i].size = Deflate(*buffer, kTrialLevel).size + ColourChunkBytes(formats[trials[i].format], plan.palette);
    });
    for (size_t i = 1; i < trials.size(); ++i)
      if (trials[i].size < trials[best].size) best = i;
  }
  const PngFormat& format = formats[trials[best].format];
  filter(trials[best], &filtered);
  const bool small = size_t(width) * size_t(height) <= kSmallImagePixels;
  const bool cheap = small || filtered.size <= kCheapBytes || Channels(format.type) * format.bitDepth <= 2;
  Bytes deflated = Deflate(filtered, cheap ? kStrongestLevel : kSheetLevel);
  // On a few bytes the strongest level's block choice can lose a byte or two to the quick one.
  if (small) {
    Bytes quick = Deflate(filtered, kTrialLevel);
    if (quick.size < deflated.size) deflated = std::move(quick);
  }
  return AssemblePng(width, height, format, plan.chunks, plan.palette, deflated);
}

uint32_t ColourWord(const olc::Pixel& pixel) { return LoadPixel(reinterpret_cast<const unsigned char*>(&pixel)); }

}  // namespace

std::vector<unsigned char> EncodeCompactPng(const unsigned char* rgba, uint32_t width, uint32_t height,
                                            const PngChunks& chunks, unsigned threads) {
  if (width == 0 || height == 0) return {};
  const size_t pixelCount = size_t(width) * size_t(height);
  ColourCensus census;
  census.AddPixels(rgba, pixelCount);
  const EncodingPlan plan = PlanEncoding(census, chunks, pixelCount);
  std::vector<PackedImage> packed;
  for (const PngFormat& format : plan.formats) packed.push_back(Pack(rgba, width, height, format, plan.palette));
  return EncodePacked(width, height, plan, packed, threads);
}

std::vector<unsigned char> EncodeCompactPng(const olc::IndexSprite& image, const PngChunks& chunks, unsigned threads) {
  const uint32_t width = uint32_t(std::max(image.width, 0)), height = uint32_t(std::max(image.height, 0));
  auto widened = [&] {
    const olc::Sprite rgba = image.Widened();
    return EncodeCompactPng(reinterpret_cast<const unsigned char*>(rgba.GetData()), width, height, chunks, threads);
  };
  const size_t pixelCount = size_t(width) * size_t(height);
  // A small image has every format tried, most of them of more than one channel.
  if (pixelCount <= kSmallImagePixels) return widened();
  // The census depends only on which colours there are, so the used indices' colours are
  // enough to make it.
  const std::array<bool, 256> used = UsedIndices(image.indices);
  ColourCensus census;
  for (size_t i = 0; i < used.size(); ++i)
    if (used[i]) census.Add(ColourWord(image.palette[i]));
  const EncodingPlan plan = PlanEncoding(census, chunks, pixelCount);
  const bool oneChannel = std::all_of(plan.formats.begin(), plan.formats.end(),
                                      [](const PngFormat& format) { return Channels(format.type) == 1; });
  if (!oneChannel) return widened();
  std::vector<PackedImage> packed;
  for (const PngFormat& format : plan.formats) {
    const OneChannelValues values(format, plan.palette);
    std::array<uint8_t, 256> sampleOf{};
    for (size_t i = 0; i < used.size(); ++i)
      if (used[i]) sampleOf[i] = uint8_t(values.Of(ColourWord(image.palette[i])));
    packed.push_back(PackIndices(image, format, sampleOf));
  }
  return EncodePacked(width, height, plan, packed, threads);
}

const char* DeflateVersion() { return LIBDEFLATE_VERSION_STRING; }
