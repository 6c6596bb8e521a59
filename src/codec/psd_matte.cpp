#include "codec/psd_matte.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "codec/stb_reader.h"

namespace {

constexpr uint32_t kPsdSignature = 0x38425053;  // "8BPS"
constexpr unsigned kRgbMode = 3;
constexpr unsigned char kOpaque = 255;

// One channel's PackBits data for `pixels` samples, as stb decodes it: each sample's index,
// value and place in the file (at or past the end for the zeros stb reads there) handed to
// `sample`. False where stb gives up on the data.
template <typename Sample>
bool DecodePackBits(StbReader& in, size_t pixels, Sample sample) {
  size_t count = 0;
  while (count < pixels) {
    unsigned length = in.Byte();
    if (length == 128) continue;
    if (length < 128) {
      if (length + 1 > pixels - count) return false;
      for (unsigned i = 0; i <= length; ++i) {
        size_t at = in.Position();
        sample(count++, in.Byte(), at);
      }
    } else {
      unsigned run = 257 - length;
      if (run > pixels - count) return false;
      size_t at = in.Position();
      unsigned value = in.Byte();
      for (unsigned i = 0; i < run; ++i) sample(count++, value, at);
    }
  }
  return true;
}

}  // namespace

std::optional<PsdAlpha> SeparatePsdAlpha(const unsigned char* data, size_t size) {
  StbReader in(data, size);
  if (in.Be32() != kPsdSignature || in.Be16() != 1) return std::nullopt;
  in.Skip(6);
  const unsigned channels = in.Be16();
  const uint32_t h = in.Be32(), w = in.Be32();
  const unsigned depth = in.Be16();
  if (channels < 4 || channels > 16 || (depth != 8 && depth != 16) || in.Be16() != kRgbMode) return std::nullopt;
  for (int section = 0; section < 3; ++section) in.Skip(in.Be32());
  const unsigned compression = in.Be16();
  // Sizes past these are refused by stb before any pixel is read.
  if (compression > 1 || h > (1u << 24) || w > (1u << 24) || uint64_t(w) * h * 4 > INT_MAX) return std::nullopt;
  const size_t pixels = size_t(w) * h;

  PsdAlpha split{std::vector<unsigned char>(data, data + size), std::vector<unsigned char>(pixels)};
  if (compression == 0) {
    // Planes one after another, alpha the fourth; of a 16-bit sample stb keeps the high byte.
    const size_t sampleBytes = depth / 8;
    const size_t plane = in.Position() + 3 * pixels * sampleBytes;
    for (size_t i = 0, at = plane; i < pixels && at < size; ++i, at += sampleBytes) {
      split.alpha[i] = data[at];
      std::fill(split.file.begin() + at, split.file.begin() + std::min(at + sampleBytes, size), kOpaque);
    }
    return split;
  }
  // PackBits, channel after channel, after a count of bytes for each row of each channel.
  in.Skip(uint32_t(h * channels * 2));
  for (unsigned channel = 0; channel < 3; ++channel)
    if (!DecodePackBits(in, pixels, [](size_t, unsigned, size_t) {})) return std::nullopt;
  bool decoded = DecodePackBits(in, pixels, [&](size_t i, unsigned value, size_t at) {
    split.alpha[i] = (unsigned char)value;
    if (at < size) split.file[at] = kOpaque;
  });
  // Where stb gives up on the data, it does so before it takes any white out.
  if (!decoded) return std::nullopt;
  return split;
}

void RemovePsdMatte(const std::vector<unsigned char>& alpha, unsigned char* rgba) {
  for (size_t i = 0; i < alpha.size(); ++i) {
    unsigned char* pixel = rgba + 4 * i;
    pixel[3] = alpha[i];
    if (alpha[i] == 0 || alpha[i] == 255) continue;
    // stb's own arithmetic, step for step, so that every value it defines comes out the same.
    float a = float(alpha[i]) / 255.0f;
    float ra = 1.0f / a;
    float inv_a = 255.0f * (1 - ra);
    for (int c = 0; c < 3; ++c) {
      float value = float(pixel[c]) * ra + inv_a;
      pixel[c] = value <= 0.0f ? 0 : value >= 255.0f ? 255 : (unsigned char)value;
    }
  }
}
