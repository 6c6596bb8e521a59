#include "codec/header_check.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "codec/sheet_failures.h"
#include "codec/stb_guard.h"
#include "stb_image.h"

namespace {

// The most RGBA bytes one byte of a file of each format can decode to, at its densest
// coding. A header announcing more pixels than that for the bytes behind it describes data
// that is not there; stb would make up the missing pixels (as zeros, or the background),
// so that a file of a few bytes could take a gigabyte.
uint64_t MaxBytesPerFileByte(StbHeader::Format format) {
  using Format = StbHeader::Format;
  switch (format) {
    case Format::kPng: return 65536;  // deflate's 1032:1 on 1-bit pixels: about 33000
    case Format::kPic: return 65536;  // runs of 65535 pixels in a few bytes
    case Format::kGif: return 16384;  // a 12-bit LZW code for up to 4095 pixels
    case Format::kJpeg: return 4096;  // at least one bit for each 8 x 8 block
    case Format::kPsd: return 256;    // PackBits: 128 bytes of a channel in 2
    case Format::kTga: return 256;    // RLE: 128 one-byte pixels in 2 bytes
    case Format::kHdr: return 64;     // RLE: 127 pixels of 4 bytes in 8
    case Format::kBmp: return 32;     // not compressed, 1 bit a pixel at least
    case Format::kPnm: return 4;      // not compressed, 1 byte a pixel at least
  }
  return 0;
}

// A file may hold this much more than its pixels at their least compressed (16-bit RGBA,
// 8 bytes a pixel, plus PackBits' worst case): metadata, a thumbnail, chunks stb skips.
constexpr uint64_t kMaxFileOverhead = uint64_t(16) << 20;

}  // namespace

uint64_t MaxFileBytes(uint64_t pixels) { return std::min<uint64_t>(pixels * 9 + kMaxFileOverhead, uint64_t(INT_MAX)); }

std::optional<Failure> CheckHeader(const unsigned char* data, size_t size, uint64_t whole_size, bool whole,
                                   StbHeader* header, bool* unsure) {
  if (unsure) *unsure = false;
  auto unreadable = [&]() -> std::optional<Failure> {
    if (whole) return NotAnImage();
    *unsure = true;
    return std::nullopt;
  };
  if (size == 0) return unreadable();
  // Even reading the header of these would go wrong in stb.
  if ((LooksLikeJpeg(data, size) && !JpegTablesSound(data, size)) || !PnmNumbersFit(data, size)) return unreadable();
  if (!ReadStbHeader(data, int(std::min(size, size_t(INT_MAX))), header)) {
    // stb refuses some headers for their size alone (a PNG over 2^30 bytes of pixels).
    const char* why = stbi_failure_reason();
    if (why && std::strcmp(why, "too large") == 0)
      return header->width > 0 && header->height > 0 ? TooLarge(header->width, header->height) : TooLargeToLoad();
    // Every decoder knows its format from the first few bytes.
    return header->recognised ? unreadable() : NotAnImage();
  }
  if (header->width < 1 || header->height < 1) return NotAnImage();
  const uint64_t pixelCount = uint64_t(header->width) * uint64_t(header->height);
  if (pixelCount * 4 > kMaxSheetBytes) return TooLarge(header->width, header->height);
  if (whole_size > 0 && pixelCount * 4 > whole_size * MaxBytesPerFileByte(header->format))
    return TooLittleData(header->width, header->height);
  if (whole_size > MaxFileBytes(pixelCount)) return TooLargeForImage(header->width, header->height);
  return std::nullopt;
}
