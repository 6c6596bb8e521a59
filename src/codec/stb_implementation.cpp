// The one translation unit that compiles stb's decoder and PNG writer, always optimised:
// they take nearly all of a run's time.
#include "codec/inflate_limit.h"

// stb's decoders leave parts of an image unwritten when a file ends early or never fills
// them (a short TGA or PNM, a JPEG component without a scan). Zeroed buffers make those
// parts blank, the way stb reads missing bytes, instead of whatever the memory held
// before, which would otherwise end up in the written sheet. The buffers stb grows (a
// PNG's compressed data, its inflated data) it reads only as far as it has filled them:
// zeroing their growth would only cost the time and memory of touching every page. The
// growth of a PNG's inflated data is held to what its header needs (inflate_limit.h).
#define STBI_MALLOC(size) StbAllocate(size)
#define STBI_REALLOC_SIZED(p, old_size, new_size) StbReallocate(p, old_size, new_size)
#define STBI_FREE(p) StbRelease(p)

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"

#include <climits>

#include "codec/stb_header.h"

// Here because stb's per-format tests and header readers are static to this unit. The
// order is the one of stb's own load: TGA, whose test is weakest, comes last.
bool ReadStbHeader(const unsigned char* data, int length, StbHeader* header) {
  using Format = StbHeader::Format;
  struct Decoder {
    Format format;
    int (*test)(stbi__context*);
    int (*info)(stbi__context*, int*, int*, int*);
  };
  static const Decoder decoders[] = {
      {Format::kPng, stbi__png_test, stbi__png_info},   {Format::kBmp, stbi__bmp_test, stbi__bmp_info},
      {Format::kGif, stbi__gif_test, stbi__gif_info},   {Format::kPsd, stbi__psd_test, stbi__psd_info},
      {Format::kPic, stbi__pic_test, stbi__pic_info},   {Format::kJpeg, stbi__jpeg_test, stbi__jpeg_info},
      {Format::kPnm, stbi__pnm_test, stbi__pnm_info},   {Format::kHdr, stbi__hdr_test, stbi__hdr_info},
      {Format::kTga, stbi__tga_test, stbi__tga_info},
  };
  stbi__context s;
  stbi__start_mem(&s, data, length);
  for (const Decoder& decoder : decoders) {
    if (!decoder.test(&s)) continue;
    header->format = decoder.format;
    header->recognised = true;
    if (!decoder.info(&s, &header->width, &header->height, &header->channels)) {
      // What the header announced before the decoder refused it, for the message.
      header->width = int(s.img_x);
      header->height = int(s.img_y);
      return false;
    }
    // A BMP stored top row first has a negative height; stb's load takes its absolute value,
    // which for the lowest int is undefined.
    if (decoder.format == Format::kBmp) {
      if (header->height == INT_MIN) return false;
      header->height = abs(header->height);
    }
    return true;
  }
  return false;
}

void ClearStbFailureReason() { stbi__g_failure_reason = nullptr; }
