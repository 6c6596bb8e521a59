#include "codec/stb_guard.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "codec/stb_reader.h"

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kHuffmanTables = 0xC4;
constexpr unsigned char kBaselineFrame = 0xC0;  // stb reads C0, C1 and C2 frames only
constexpr unsigned char kProgressiveFrame = 0xC2;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr int kMaxCodes = 256;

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
  StbReader in(data + std::min(at, size), size - std::min(at, size));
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
    if (marker == 0x00 || IsRestart(marker) || marker == 0x01 || marker == kStartOfImage || marker == kEndOfImage)
      continue;
    if (marker == kHuffmanTables && !TablesFit(data, size, pos, defined)) return false;
    if (marker >= kBaselineFrame && marker <= kProgressiveFrame) {
      progressive = marker == kProgressiveFrame;
      frameSeen = true;
    }
    if (marker == kStartOfScan && frameSeen && !ScanTablesDefined(data, size, pos + 2, progressive, defined))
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
  StbReader in(data, size);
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

bool PngChunksWithinFile(const unsigned char* data, size_t size) {
  constexpr size_t kSignatureBytes = 8;
  constexpr size_t kFrameBytes = 12;  // length, type and CRC around a chunk's data
  constexpr uint32_t kEnd = uint32_t('I') << 24 | uint32_t('E') << 16 | uint32_t('N') << 8 | 'D';
  size_t pos = kSignatureBytes;
  while (pos + 8 <= size) {
    StbReader in(data + pos, size - pos);
    const uint32_t length = in.Be32();
    if (in.Be32() == kEnd) return true;  // stb reads nothing of IEND, nor what follows it
    if (size - pos < kFrameBytes || length > size - pos - kFrameBytes) return false;
    pos += kFrameBytes + length;
  }
  return false;
}
