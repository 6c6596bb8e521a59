#include "codec/sheet_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "codec/compact_png.h"
#include "files/file_replace.h"
#include "files/input_wait.h"
#include "codec/png_writer.h"
#include "codec/psd_matte.h"
#include "codec/stb_guard.h"
#include "codec/stb_header.h"
#include "stb_image.h"
#include "stb_image_write.h"
#include "files/system_reason.h"

// Defined by stb_image_write's implementation, but not declared in its header.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                               int x, int y, int n, int* out_len);

namespace {

thread_local std::string lastError;

struct StbFree {
  void operator()(void* p) const { std::free(p); }
};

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

// Byte 17 of a TGA header, bit 4: pixels run right to left within each row.
constexpr size_t kTgaDescriptorByte = 17;
constexpr unsigned char kTgaRightToLeft = 0x10;

olc::rcode Fail(olc::rcode code, std::string reason) {
  lastError = std::move(reason);
  return code;
}

// A sheet that could not be loaded is left 0 x 0, never a size without pixels.
olc::rcode Fail(olc::Sprite* spr, olc::rcode code, std::string reason) {
  spr->pColData.clear();
  spr->width = 0;
  spr->height = 0;
  return Fail(code, std::move(reason));
}

// A file may hold this much more than its pixels at their least compressed (16-bit RGBA,
// 8 bytes a pixel, plus PackBits' worst case): metadata, a thumbnail, chunks stb skips.
constexpr uint64_t kMaxFileOverhead = uint64_t(16) << 20;

// The largest file an image of this many pixels could come in.
uint64_t MaxFileBytes(uint64_t pixels) {
  return std::min<uint64_t>(pixels * 9 + kMaxFileOverhead, uint64_t(INT_MAX));
}

enum class HeaderVerdict { kSound, kRefused, kUnsure };

// The checks made from the header alone, on the first `size` bytes of a file of
// `whole_size` bytes (0: not known yet). kRefused sets the reason; kUnsure means the bytes
// at hand do not settle it. On kSound, *header holds the image's size.
HeaderVerdict CheckHeader(const unsigned char* data, size_t size, uint64_t whole_size, bool whole,
                          StbHeader* header) {
  auto refuse = [](std::string reason) {
    lastError = std::move(reason);
    return HeaderVerdict::kRefused;
  };
  auto unreadable = [&] { return whole ? refuse("not a readable image") : HeaderVerdict::kUnsure; };
  if (size == 0) return unreadable();
  // Even reading the header of these would go wrong in stb.
  if ((LooksLikeJpeg(data, size) && !JpegTablesSound(data, size)) || !PnmNumbersFit(data, size))
    return unreadable();
  if (!ReadStbHeader(data, int(std::min(size, size_t(INT_MAX))), header)) {
    // stb refuses some headers for their size alone (a PNG over 2^30 bytes of pixels).
    const char* why = stbi_failure_reason();
    if (why && std::strcmp(why, "too large") == 0)
      return refuse(header->width > 0 && header->height > 0
                        ? "too large (" + std::to_string(header->width) + " x " +
                              std::to_string(header->height) + " pixels)"
                        : "too large to load");
    // Every decoder knows its format from the first few bytes.
    return header->recognised ? unreadable() : refuse("not a readable image");
  }
  if (header->width < 1 || header->height < 1) return refuse("not a readable image");
  const std::string dimensions =
      std::to_string(header->width) + " x " + std::to_string(header->height) + " pixels";
  const uint64_t pixelCount = uint64_t(header->width) * uint64_t(header->height);
  if (pixelCount * 4 > kMaxSheetBytes) return refuse("too large (" + dimensions + ")");
  if (whole_size > 0 && pixelCount * 4 > whole_size * MaxBytesPerFileByte(header->format))
    return refuse("too little data for " + dimensions);
  if (whole_size > MaxFileBytes(pixelCount))
    return refuse("too large for an image of " + dimensions);
  return HeaderVerdict::kSound;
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

}  // namespace

const std::string& LastSheetFileError() { return lastError; }

olc::rcode DecodeSheet(const unsigned char* data, size_t size, olc::Sprite* spr) {
  if (size > size_t(INT_MAX)) return Fail(spr, olc::FAIL, "too large to load");
  StbHeader header;
  if (CheckHeader(data, size, size, true, &header) != HeaderVerdict::kSound)
    return Fail(spr, olc::FAIL, lastError);
  if (header.format == StbHeader::Format::kPng && !PngChunksWithinFile(data, size))
    return Fail(spr, olc::FAIL, "not a readable image");
  const uint64_t pixelCount = uint64_t(header.width) * uint64_t(header.height);

  // The white matte of a PSD with alpha is taken out here, not by stb (see psd_matte.h).
  std::optional<PsdAlpha> psd;
  try {
    if (header.format == StbHeader::Format::kPsd) psd = SeparatePsdAlpha(data, size);
  } catch (const std::bad_alloc&) {
    return Fail(spr, olc::FAIL, "too large to load");
  }
  const unsigned char* decoded = psd ? psd->file.data() : data;

  // stb's PNM decoder keeps 16-bit samples in the file's byte order, so its 8-bit result is
  // each sample's low byte, and widening them to four channels overruns its buffer. Those
  // files are read with the file's own channels and 16 bits; a sample's first byte in
  // memory is its high byte in the file.
  const bool deepPnm =
      header.format == StbHeader::Format::kPnm && stbi_is_16_bit_from_memory(data, int(size));
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, StbFree> pixels;
  ClearStbFailureReason();
  if (deepPnm) {
    pixels.reset(reinterpret_cast<unsigned char*>(
        stbi_load_16_from_memory(data, int(size), &w, &h, &channels, 0)));
    if (pixels && channels >= 1 && channels <= 4 && w == header.width && h == header.height)
      for (size_t i = 0, n = size_t(w) * size_t(h) * size_t(channels); i < n; ++i)
        pixels.get()[i] = pixels.get()[2 * i];
  } else {
    pixels.reset(stbi_load_from_memory(decoded, int(size), &w, &h, &channels, 4));
    channels = 4;
  }
  if (!pixels) {
    // Where an allocation fails, stb does not always say why; everywhere else it does.
    const char* why = stbi_failure_reason();
    if (!why || std::strcmp(why, "outofmem") == 0) return Fail(spr, olc::FAIL, "not enough memory to load it");
    return Fail(spr, olc::FAIL, "not a readable image");
  }
  // The decoder must have made the image its header announced, and nothing bigger.
  if (w != header.width || h != header.height || channels < 1 || channels > 4 ||
      (psd && psd->alpha.size() != pixelCount))
    return Fail(spr, olc::FAIL, "not a readable image");
  if (psd) RemovePsdMatte(psd->alpha, pixels.get());

  try {
    spr->pColData.resize(size_t(pixelCount));
  } catch (const std::bad_alloc&) {
    return Fail(spr, olc::FAIL, "not enough memory to load it");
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
    for (size_t x = 0; x < size_t(w); ++x, in += channels)
      row[mirrored ? size_t(w) - 1 - x : x] = ToRgba(in, channels);
  }
  spr->width = w;
  spr->height = h;
  return olc::OK;
}

SheetRead::SheetRead(SheetRead&& other) noexcept { *this = std::move(other); }

SheetRead& SheetRead::operator=(SheetRead&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    whole_ = other.whole_;
    waits_ = other.waits_;
    width_ = other.width_;
    height_ = other.height_;
    fileSize_ = other.fileSize_;
    identity_ = other.identity_;
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

SheetRead::~SheetRead() { Release(); }

void SheetRead::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  std::vector<unsigned char>().swap(bytes_);
}

namespace {

// Reads from `fd` into bytes[*filled...] until the buffer is full or the file ends; false
// with the reason set when reading fails. With `wait`, each read waits for input first.
bool ReadInto(int fd, bool wait, std::vector<unsigned char>* bytes, size_t* filled, bool* ended) {
  while (*filled < bytes->size()) {
    if (wait && !WaitForInput(fd)) {
      lastError = SystemReason(errno);
      return false;
    }
    ssize_t got = read(fd, bytes->data() + *filled, bytes->size() - *filled);
    if (got < 0 && (errno == EINTR || (wait && errno == EAGAIN))) continue;
    if (got < 0) {
      lastError = SystemReason(errno);
      return false;
    }
    if (got == 0) {
      *ended = true;
      return true;
    }
    *filled += size_t(got);
  }
  return true;
}

}  // namespace

olc::rcode SheetRead::Start(const std::string& file, bool regular_only) {
  const olc::rcode opened = Open(file, regular_only);
  return opened == olc::OK ? ReadHeader() : opened;
}

olc::rcode SheetRead::Open(const std::string& file, bool regular_only) {
  Release();
  // Not blocking, so that opening a pipe never waits for a writer; reading one does, in
  // WaitForInput, where a stopped run can end it.
  fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0) {
    const int error = errno;
    return Fail(error == ENOENT ? olc::NO_FILE : olc::FAIL, error == ENOENT ? "no such file" : SystemReason(error));
  }
  if (S_ISDIR(info.st_mode)) return Fail(olc::FAIL, "is a directory");
  if (regular_only && !S_ISREG(info.st_mode)) return Fail(olc::FAIL, "not a regular file");
  waits_ = !S_ISREG(info.st_mode);
  identity_ = IdentityOf(info);
  // Pipes and devices have no size: they are read until they end, within the bound below.
  fileSize_ = S_ISREG(info.st_mode) ? uint64_t(info.st_size) : 0;
  // stb takes the length of its input as an int.
  if (fileSize_ > uint64_t(INT_MAX)) return Fail(olc::FAIL, "too large to load");
  return olc::OK;
}

olc::rcode SheetRead::ReadHeader() {
  size_t filled = 0;
  // Only a JPEG's header can lie further in, behind its metadata; the search for it is
  // given up where no real file has it.
  for (size_t limit = kHeaderBytes;; limit *= 4) {
    try {
      // One byte more than a regular file holds, to see its end in the same read.
      bytes_.resize(fileSize_ > 0 ? std::min<size_t>(size_t(fileSize_) + 1, limit) : limit);
    } catch (const std::bad_alloc&) {
      return Fail(olc::FAIL, "not enough memory to load it");
    }
    if (!ReadInto(fd_, waits_, &bytes_, &filled, &whole_)) return olc::FAIL;
    bytes_.resize(filled);
    if (whole_) fileSize_ = filled;
    StbHeader header;
    switch (CheckHeader(bytes_.data(), bytes_.size(), fileSize_, whole_, &header)) {
      case HeaderVerdict::kRefused: return olc::FAIL;
      case HeaderVerdict::kSound:
        width_ = header.width;
        height_ = header.height;
        return olc::OK;
      case HeaderVerdict::kUnsure:
        if (limit >= kMaxHeaderSearch) return Fail(olc::FAIL, "not a readable image");
        break;
    }
  }
}

olc::rcode SheetRead::Finish() {
  const uint64_t bound = MaxFileBytes(uint64_t(width_) * uint64_t(height_));
  size_t filled = bytes_.size();
  try {
    while (!whole_) {
      if (filled > bound)
        return Fail(olc::FAIL, "too large for an image of " + std::to_string(width_) + " x " +
                                   std::to_string(height_) + " pixels");
      // The rest of a regular file in one step; a pipe, or a file that grew, in steps of
      // half again.
      size_t want = fileSize_ > filled ? size_t(fileSize_) + 1 : filled + std::max(filled / 2, size_t(1) << 16);
      bytes_.resize(size_t(std::min<uint64_t>(want, bound + 1)));
      if (!ReadInto(fd_, waits_, &bytes_, &filled, &whole_)) return olc::FAIL;
    }
  } catch (const std::bad_alloc&) {
    return Fail(olc::FAIL, "not enough memory to load it");
  }
  bytes_.resize(filled);
  close(fd_);
  fd_ = -1;
  return olc::OK;
}

olc::rcode olc::ImageLoader_STB::LoadImageResource(olc::Sprite* spr, const std::string& file,
                                                   olc::ResourcePack*) {
  SheetRead read;
  olc::rcode code = read.Start(file);
  if (code == olc::OK) code = read.Finish();
  if (code != olc::OK) return Fail(spr, code, lastError);
  return DecodeSheet(read.bytes().data(), read.bytes().size(), spr);
}

std::vector<unsigned char> EncodePng(const olc::Sprite& sprite) {
  return EncodeRgbaPng(reinterpret_cast<const unsigned char*>(sprite.GetData()), sprite.width, sprite.height);
}

std::vector<unsigned char> StbEncodePng(const unsigned char* rgba, int width, int height) {
  int length = 0;
  std::unique_ptr<unsigned char, StbFree> png(stbi_write_png_to_mem(rgba, width * 4, width, height, 4, &length));
  if (!png) return {};
  return std::vector<unsigned char>(png.get(), png.get() + length);
}

olc::rcode SaveSheet(const olc::Sprite& sprite, const std::string& file, const FileIdentity* unchanged,
                     int folder) {
  if (file.empty()) return Fail(olc::FAIL, "empty file name");
  std::vector<unsigned char> png;
  try {
    png = EncodePng(sprite);
  } catch (const std::bad_alloc&) {
  }
  if (png.empty()) return Fail(olc::FAIL, "not enough memory to encode it");
  std::string err;
  if (!ReplaceFile(file, png.data(), png.size(), &err, unchanged, folder)) return Fail(olc::FAIL, err);
  return olc::OK;
}

olc::rcode SaveCompactPng(const olc::Sprite& sprite, const PngChunks& chunks, const std::string& file,
                          unsigned threads, const FileIdentity* unchanged, int folder) {
  if (file.empty()) return Fail(olc::FAIL, "empty file name");
  std::vector<unsigned char> png;
  try {
    png = EncodeCompactPng(reinterpret_cast<const unsigned char*>(sprite.GetData()), uint32_t(sprite.width),
                           uint32_t(sprite.height), chunks, threads);
  } catch (const std::bad_alloc&) {
  }
  if (png.empty()) return Fail(olc::FAIL, "not enough memory to encode it");
  std::string err;
  if (!ReplaceFile(file, png.data(), png.size(), &err, unchanged, folder)) return Fail(olc::FAIL, err);
  return olc::OK;
}

olc::rcode olc::ImageLoader_STB::SaveImageResource(olc::Sprite* spr, const std::string& file) {
  return SaveSheet(*spr, file);
}
