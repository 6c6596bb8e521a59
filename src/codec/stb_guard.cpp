#include "codec/stb_guard.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kHuffmanTables = 0xC4;
constexpr unsigned char kBaselineFrame = 0xC0;     // stb reads C0, C1 and C2 frames only
constexpr unsigned char kProgressiveFrame = 0xC2;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr int kMaxCodes = 256;

// Reads bytes the way stb's decoders do: past the end every byte reads as 0.
class Reader {
 public:
  Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  unsigned Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  unsigned Be16() { unsigned high = Byte(); return high << 8 | Byte(); }
  uint32_t Be32() { uint32_t high = Be16(); return high << 16 | Be16(); }
  // stb's skip: a count that is negative as an int jumps to the end.
  void Skip(uint32_t count) {
    if (int32_t(count) < 0) pos_ = size_;
    else pos_ += count;
  }
  bool AtEnd() const { return pos_ >= size_; }
  size_t Position() const { return pos_; }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

bool IsRestart(unsigned char m) { return m >= 0xD0 && m <= 0xD7; }

// The Huffman tables each scan may use, by class (0 DC, 1 AC) and slot 0..3.
using HuffmanSlots = bool[2][4];

// The tables of a DHT segment whose length field starts at `at`, read as stb reads them:
// table after table while the length says more follow, each 17 bytes plus its codes.
// Marks each table read as defined; false when one has more than 256 codes.
bool TablesFit(const unsigned char* data, size_t size, size_t at, HuffmanSlots& defined) {
  if (at + 2 > size) return true;
  long left = long(data[at] << 8 | data[at + 1]) - 2;
  size_t pos = at + 2;
  while (left > 0 && pos < size) {
    unsigned char kind = data[pos];
    if ((kind >> 4) > 1 || (kind & 15) > 3) return true;  // stb refuses the table itself
    int codes = 0;
    for (size_t i = 1; i <= 16; ++i) codes += pos + i < size ? data[pos + i] : 0;
    if (codes > kMaxCodes) return false;
    defined[kind >> 4][kind & 15] = true;
    left -= 17 + codes;
    pos += 17 + size_t(codes);
  }
  return true;
}

// Whether the scan whose header (after its length field) starts at `at` uses only tables
// defined before it. stb does not check this and decodes with whatever its memory held.
bool ScanTablesDefined(const unsigned char* data, size_t size, size_t at, bool progressive,
                       const HuffmanSlots& defined) {
  Reader in(data + std::min(at, size), size - std::min(at, size));
  unsigned count = in.Byte();
  std::vector<unsigned> tables(count);
  for (unsigned i = 0; i < count; ++i) {
    in.Byte();  // component id
    tables[i] = in.Byte();
  }
  unsigned spectralStart = in.Byte();
  in.Byte();
  unsigned approximationHigh = in.Byte() >> 4;
  bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
  bool usesAc = !progressive || spectralStart != 0;
  for (unsigned t : tables) {
    if ((t >> 4) > 3 || (t & 15) > 3) return true;  // refused by stb
    if ((usesDc && !defined[0][t >> 4]) || (usesAc && !defined[1][t & 15])) return false;
  }
  return true;
}

}  // namespace

bool LooksLikeJpeg(const unsigned char* data, size_t size) {
  size_t pos = 0;
  if (size == 0 || data[0] != kMarker) return false;
  while (pos < size && data[pos] == kMarker) ++pos;
  return pos < size && data[pos] == kStartOfImage;
}

bool JpegTablesSound(const unsigned char* data, size_t size) {
  HuffmanSlots defined = {};
  bool progressive = false;
  bool frameSeen = false;  // stb refuses a scan before the frame header
  size_t pos = 0;
  while (pos + 1 < size) {
    // Bytes that are not a marker are skipped, as stb skips them while it looks for one.
    if (data[pos] != kMarker) {
      ++pos;
      continue;
    }
    size_t m = pos + 1;
    while (m < size && data[m] == kMarker) ++m;
    if (m >= size) break;
    unsigned char marker = data[m];
    pos = m + 1;
    // Inside entropy-coded data, 0xFF 0x00 is a data byte and restarts carry no segment.
    if (marker == 0x00 || IsRestart(marker) || marker == 0x01 || marker == kStartOfImage ||
        marker == kEndOfImage)
      continue;
    if (marker == kHuffmanTables && !TablesFit(data, size, pos, defined)) return false;
    if (marker >= kBaselineFrame && marker <= kProgressiveFrame) {
      progressive = marker == kProgressiveFrame;
      frameSeen = true;
    }
    if (marker == kStartOfScan && frameSeen &&
        !ScanTablesDefined(data, size, pos + 2, progressive, defined))
      return false;
    if (pos + 2 > size) break;
    size_t length = size_t(data[pos] << 8 | data[pos + 1]);
    if (length < 2) continue;
    // After a scan's header come its entropy-coded bytes, skipped above as non-markers.
    pos += length;
  }
  return true;
}

namespace {

bool IsPnmSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool PnmNumbersFit(const unsigned char* data, size_t size) {
  Reader in(data, size);
  if (in.Byte() != 'P') return true;
  unsigned kind = in.Byte();
  if (kind != '5' && kind != '6') return true;  // not a PNM that stb reads
  // Width, height and maximum value, each after white space and comments.
  unsigned c = in.Byte();
  for (int number = 0; number < 3; ++number) {
    for (;;) {
      while (!in.AtEnd() && IsPnmSpace(c)) c = in.Byte();
      if (in.AtEnd() || c != '#') break;
      while (!in.AtEnd() && c != '\n' && c != '\r') c = in.Byte();
    }
    int64_t value = 0;
    while (!in.AtEnd() && c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > INT_MAX) return false;
      c = in.Byte();
    }
  }
  return true;
}

namespace {

constexpr uint32_t kPsdSignature = 0x38425053;  // "8BPS"

// One channel's PackBits data for `pixels` samples, as stb decodes it: each sample handed
// to `sample`. False where stb gives up on the data.
bool DecodePackBits(Reader& in, size_t pixels, const std::function<void(size_t, unsigned)>& sample) {
  size_t count = 0;
  while (count < pixels) {
    unsigned length = in.Byte();
    if (length == 128) continue;
    if (length < 128) {
      if (length + 1 > pixels - count) return false;
      for (unsigned i = 0; i <= length; ++i) sample(count++, in.Byte());
    } else {
      unsigned run = 257 - length;
      if (run > pixels - count) return false;
      unsigned value = in.Byte();
      for (unsigned i = 0; i < run; ++i) sample(count++, value);
    }
  }
  return true;
}

// What stb makes of colour `p` under alpha `a` (neither 0 nor 255), in its own float
// arithmetic; stb stores the result as a byte.
bool MatteFits(unsigned p, unsigned alpha) {
  float a = float(alpha) / 255.0f;
  float ra = 1.0f / a;
  float inv_a = 255.0f * (1 - ra);
  float v = float(p) * ra + inv_a;
  return v > -1.0f && v < 256.0f;
}

}  // namespace

bool PsdMatteFits(const unsigned char* data, size_t size) {
  Reader in(data, size);
  if (in.Be32() != kPsdSignature || in.Be16() != 1) return true;
  in.Skip(6);
  unsigned channels = in.Be16();
  uint32_t h = in.Be32(), w = in.Be32();
  unsigned depth = in.Be16();
  if (channels < 4 || channels > 16 || (depth != 8 && depth != 16) || in.Be16() != 3) return true;
  for (int section = 0; section < 3; ++section) in.Skip(in.Be32());
  unsigned compression = in.Be16();
  // Sizes past these are refused by stb (and by the loader) before any pixel is read.
  if (compression > 1 || h > (1u << 24) || w > (1u << 24) || uint64_t(w) * h * 4 > INT_MAX) return true;
  const size_t pixels = size_t(w) * h;
  const size_t start = in.Position();

  if (compression == 0) {
    // Planes one after another; 16-bit samples keep their high byte.
    const size_t sampleBytes = depth / 8;
    auto sample = [&](unsigned channel, size_t i) -> unsigned {
      size_t at = start + (channel * pixels + i) * sampleBytes;
      return at < size ? data[at] : 0;
    };
    for (size_t i = 0; i < pixels; ++i) {
      unsigned alpha = sample(3, i);
      if (alpha == 0 || alpha == 255) continue;
      for (unsigned channel = 0; channel < 3; ++channel)
        if (!MatteFits(sample(channel, i), alpha)) return false;
    }
    return true;
  }

  // PackBits, channel after channel: find the alpha plane first, then check the colours.
  in.Skip(uint32_t(h * channels * 2));
  const size_t colourStart = in.Position();
  std::vector<unsigned char> alpha(pixels);
  for (unsigned channel = 0; channel < 4; ++channel) {
    bool decoded = DecodePackBits(in, pixels, [&](size_t i, unsigned value) {
      if (channel == 3) alpha[i] = (unsigned char)value;
    });
    if (!decoded) return true;  // stb refuses the data before it removes the matte
  }
  Reader colours(data, size);
  colours.Skip(uint32_t(colourStart));
  bool fits = true;
  for (unsigned channel = 0; channel < 3 && fits; ++channel)
    DecodePackBits(colours, pixels, [&](size_t i, unsigned value) {
      if (alpha[i] != 0 && alpha[i] != 255 && !MatteFits(value, alpha[i])) fits = false;
    });
  return fits;
}
