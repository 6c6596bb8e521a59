#include "codec/png_chunks.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "codec/png_format.h"

namespace {

constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

bool IsType(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The colour space of the profile in an iCCP chunk's data, or kNone when the chunk is not
// one to keep: a name of 1 to 79 bytes, compression method 0, and a zlib stream that
// unpacks within the bound to an ICC profile of the size its header declares.
ProfileSpace ProfileOf(const unsigned char* data, size_t size) {
  const void* nul = std::memchr(data, 0, std::min<size_t>(size, 80));
  if (!nul) return ProfileSpace::kNone;
  size_t nameLength = size_t(static_cast<const unsigned char*>(nul) - data);
  if (nameLength < 1 || nameLength + 2 > size || data[nameLength + 1] != 0) return ProfileSpace::kNone;
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return ProfileSpace::kNone;
  // Most profiles are small: a first try with little memory, then the bound.
  for (size_t room : {size_t(64) << 10, kMaxProfileBytes}) {
    std::vector<unsigned char> profile(room);
    size_t length = 0;
    libdeflate_result result = libdeflate_zlib_decompress(decompressor.get(), data + nameLength + 2,
                                                          size - nameLength - 2, profile.data(), room, &length);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) continue;
    if (result != LIBDEFLATE_SUCCESS || length < 132 || ReadBigEndian(profile.data()) != length ||
        !IsType(&profile[36], "acsp"))
      return ProfileSpace::kNone;
    if (IsType(&profile[16], "GRAY")) return ProfileSpace::kGrey;
    if (IsType(&profile[16], "RGB ")) return ProfileSpace::kRgb;
    return ProfileSpace::kNone;
  }
  return ProfileSpace::kNone;
}

// Whether a chunk of a type we carry over holds what its type requires.
bool WellFormed(const unsigned char* type, const unsigned char* data, size_t size) {
  if (IsType(type, "gAMA")) return size == 4 && ReadBigEndian(data) != 0;
  if (IsType(type, "sRGB")) return size == 1 && data[0] <= 3;
  if (IsType(type, "cHRM")) return size == 32;
  if (IsType(type, "pHYs")) return size == 9 && data[8] <= 1;
  return false;
}

}  // namespace

PngChunks ReadColourChunks(const unsigned char* file, size_t size) {
  PngChunks chunks;
  if (size < sizeof kPngSignature || std::memcmp(file, kPngSignature, sizeof kPngSignature) != 0) return chunks;
  const char* const kTypes[] = {"sRGB", "gAMA", "cHRM", "iCCP", "pHYs"};
  bool seen[5] = {};
  bool afterPalette = false;
  for (size_t at = sizeof kPngSignature; size - at >= kChunkFrameBytes;) {
    const uint32_t length = ReadBigEndian(file + at);
    if (length > kMaxChunkLength || length > size - at - kChunkFrameBytes) break;
    const unsigned char* type = file + at + 4;
    const unsigned char* data = type + 4;
    const size_t whole = size_t(length) + kChunkFrameBytes;
    if (at == sizeof kPngSignature && !IsType(type, "IHDR")) break;
    if (IsType(type, "IDAT") || IsType(type, "IEND")) break;
    if (IsType(type, "PLTE")) afterPalette = true;
    size_t t = 0;
    while (t < 5 && !IsType(type, kTypes[t])) ++t;
    // Only the first of a type counts, and colour chunks must come before the palette.
    if (t < 5 && !seen[t] && (!afterPalette || IsType(type, "pHYs")) &&
        libdeflate_crc32(0, type, size_t(length) + 4) == ReadBigEndian(data + length)) {
      ProfileSpace profile = ProfileSpace::kNone;
      if (IsType(type, "iCCP") && length <= kMaxProfileChunkBytes) profile = ProfileOf(data, length);
      if (profile != ProfileSpace::kNone || WellFormed(type, data, length)) {
        chunks.bytes.insert(chunks.bytes.end(), file + at, file + at + whole);
        if (profile != ProfileSpace::kNone) chunks.profile = profile;
      }
    }
    if (t < 5) seen[t] = true;
    at += whole;
  }
  return chunks;
}
