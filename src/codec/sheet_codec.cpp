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

#include "files/file_replace.h"
#include "codec/png_writer.h"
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

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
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

// Reads all of `file` into *bytes, or says why not. Pipes are read to their end, like
// files: a sheet may come from a process substitution.
bool ReadWholeFile(const std::string& file, std::vector<unsigned char>* bytes, olc::rcode* code,
                   std::string* reason) {
  FileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0) {
    *code = errno == ENOENT ? olc::NO_FILE : olc::FAIL;
    *reason = errno == ENOENT ? "no such file" : SystemReason(errno);
    return false;
  }
  *code = olc::FAIL;
  if (S_ISDIR(info.st_mode)) {
    *reason = "is a directory";
    return false;
  }
  // stb takes the length of its input as an int.
  if (info.st_size > INT_MAX) {
    *reason = "too large to load";
    return false;
  }
  try {
    // One byte more than the file holds, to see the end without a second buffer.
    bytes->resize(size_t(info.st_size) + 1);
    size_t filled = 0;
    for (;;) {
      if (filled == bytes->size()) {
        if (filled > size_t(INT_MAX)) {
          *reason = "too large to load";
          return false;
        }
        // A pipe, or a file that grew: read on in steps of half again, at least 64 KiB.
        bytes->resize(std::min(filled + std::max(filled / 2, size_t(1) << 16), size_t(INT_MAX) + 1));
      }
      ssize_t got = read(fd.get(), bytes->data() + filled, bytes->size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        *reason = SystemReason(errno);
        return false;
      }
      if (got == 0) break;
      filled += size_t(got);
    }
    bytes->resize(filled);
  } catch (const std::bad_alloc&) {
    *reason = "too large to load";
    return false;
  }
  return true;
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
  if (size == 0) return Fail(spr, olc::FAIL, "not a readable image");
  if (size > size_t(INT_MAX)) return Fail(spr, olc::FAIL, "too large to load");
  // Even reading the header of these would go wrong in stb.
  if ((LooksLikeJpeg(data, size) && !JpegTablesSound(data, size)) || !PnmNumbersFit(data, size))
    return Fail(spr, olc::FAIL, "not a readable image");
  StbHeader header;
  if (!ReadStbHeader(data, int(size), &header)) {
    // stb refuses some headers for their size alone (a PNG over 2^30 bytes of pixels).
    const char* why = stbi_failure_reason();
    if (why && std::strcmp(why, "too large") == 0)
      return Fail(spr, olc::FAIL, header.width > 0 && header.height > 0
                                      ? "too large (" + std::to_string(header.width) + " x " +
                                            std::to_string(header.height) + " pixels)"
                                      : "too large to load");
    return Fail(spr, olc::FAIL, "not a readable image");
  }
  if (header.width < 1 || header.height < 1) return Fail(spr, olc::FAIL, "not a readable image");
  const std::string dimensions =
      std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
  const uint64_t pixelCount = uint64_t(header.width) * uint64_t(header.height);
  if (pixelCount * 4 > kMaxSheetBytes) return Fail(spr, olc::FAIL, "too large (" + dimensions + ")");
  if (pixelCount * 4 > uint64_t(size) * MaxBytesPerFileByte(header.format))
    return Fail(spr, olc::FAIL, "too little data for " + dimensions);

  if (header.format == StbHeader::Format::kPsd && !PsdMatteFits(data, size))
    return Fail(spr, olc::FAIL, "not a readable image");

  // stb's PNM decoder keeps 16-bit samples in the file's byte order, so its 8-bit result is
  // each sample's low byte, and widening them to four channels overruns its buffer. Those
  // files are read with the file's own channels and 16 bits; a sample's first byte in
  // memory is its high byte in the file.
  const bool deepPnm =
      header.format == StbHeader::Format::kPnm && stbi_is_16_bit_from_memory(data, int(size));
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, StbFree> pixels;
  if (deepPnm) {
    pixels.reset(reinterpret_cast<unsigned char*>(
        stbi_load_16_from_memory(data, int(size), &w, &h, &channels, 0)));
    if (pixels && channels >= 1 && channels <= 4 && w == header.width && h == header.height)
      for (size_t i = 0, n = size_t(w) * size_t(h) * size_t(channels); i < n; ++i)
        pixels.get()[i] = pixels.get()[2 * i];
  } else {
    pixels.reset(stbi_load_from_memory(data, int(size), &w, &h, &channels, 4));
    channels = 4;
  }
  if (!pixels) {
    const char* why = stbi_failure_reason();
    if (why && std::strcmp(why, "outofmem") == 0) return Fail(spr, olc::FAIL, "too large to load");
    return Fail(spr, olc::FAIL, "not a readable image");
  }
  // The decoder must have made the image its header announced, and nothing bigger.
  if (w != header.width || h != header.height || channels < 1 || channels > 4)
    return Fail(spr, olc::FAIL, "not a readable image");

  try {
    spr->pColData.resize(size_t(pixelCount));
  } catch (const std::bad_alloc&) {
    return Fail(spr, olc::FAIL, "too large to load");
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

olc::rcode olc::ImageLoader_STB::LoadImageResource(olc::Sprite* spr, const std::string& file,
                                                   olc::ResourcePack*) {
  std::vector<unsigned char> bytes;
  olc::rcode code = olc::FAIL;
  std::string reason;
  if (!ReadWholeFile(file, &bytes, &code, &reason)) return Fail(spr, code, std::move(reason));
  return DecodeSheet(bytes.data(), bytes.size(), spr);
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

olc::rcode olc::ImageLoader_STB::SaveImageResource(olc::Sprite* spr, const std::string& file) {
  if (file.empty()) return Fail(olc::FAIL, "empty file name");
  std::vector<unsigned char> png;
  try {
    png = EncodePng(*spr);
  } catch (const std::bad_alloc&) {
  }
  if (png.empty()) return Fail(olc::FAIL, "not enough memory to encode it");
  std::string err;
  if (!ReplaceFile(file, png.data(), png.size(), &err)) return Fail(olc::FAIL, err);
  return olc::OK;
}
