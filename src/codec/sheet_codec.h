// Sheet image files: decoding them into sprites and writing sprites as PNG.
//
// This module defines olc::ImageLoader_STB, the loader the engine installs in its
// image-loader slot. Loading decodes any format stb_image reads into 8-bit RGBA; saving
// writes exactly the bytes of stb's PNG writer at its default settings, and replaces an
// existing file only with a complete new one.
#ifndef TESSAROW_SHEET_CODEC_H
#define TESSAROW_SHEET_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/compact_png.h"
#include "files/file_replace.h"
#include "olc/image_loader.h"
#include "olc/sprite.h"

// Why the last load or save that failed on this thread failed ("no such file", ...).
const std::string& LastSheetFileError();

// The largest decoded sheet accepted, in bytes of RGBA pixels: 1 GiB, e.g. 16384 x 16384.
// stb's decoder and PNG writer count bytes in int, so nothing above 2 GiB could be read or
// written at all, and a run holds each sheet twice (the sheet and its reordered canvas) plus
// the encoder's filtered copy of it.
constexpr uint64_t kMaxSheetBytes = uint64_t(1) << 30;

// How much of a file is read before its header is looked at: enough for the header of
// every format, however much metadata comes first in practice. A header not found there is
// looked for in four times as much, and so on up to kMaxHeaderSearch.
constexpr size_t kHeaderBytes = size_t(1) << 20;
constexpr size_t kMaxHeaderSearch = size_t(64) << 20;

// A sheet file read in two steps: its first bytes, which say what it is and how large its
// image is, then, once there is room for it, the rest.
class SheetRead {
 public:
  SheetRead() = default;
  SheetRead(SheetRead&& other) noexcept;
  SheetRead& operator=(SheetRead&& other) noexcept;
  ~SheetRead();

  // Opens `file` and reads as much of it as its header takes (kHeaderBytes, more only for
  // a header further in). OK when its header is sound: width() and height() are then the
  // image's size. NO_FILE or FAIL, with the reason in LastSheetFileError(), when it is
  // missing, not an image, or announces an image too large to load; so a device or a huge
  // file of zeros costs no more than those first bytes. With `regular_only`, anything but
  // a regular file (or a link to one) is refused. A pipe is waited on until it has bytes
  // (WaitForInput): FAIL when the wait is stopped.
  olc::rcode Start(const std::string& file, bool regular_only = false);
  // Start() in two steps: Open() takes hold of the file, reading nothing of it (identity()
  // is known then); ReadHeader() reads its header later. A file held open is read as it was
  // when it was opened, however its name is replaced meanwhile.
  olc::rcode Open(const std::string& file, bool regular_only = false);
  olc::rcode ReadHeader();
  // Reads the rest, refusing a file larger than any image of its header's size could be.
  olc::rcode Finish();

  int width() const { return width_; }
  int height() const { return height_; }
  // The bytes read so far (all of the file after Finish()).
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  // The size of the file when it is a regular file, else 0: what Finish() will hold.
  uint64_t fileSize() const { return fileSize_; }
  // The file as it was opened: which file it was, its size and its last change.
  const FileIdentity& identity() const { return identity_; }
  // Gives up the bytes read, keeping nothing open.
  void Release();

 private:
  int fd_ = -1;
  bool whole_ = false;
  // Not a regular file: a read may have to wait.
  bool waits_ = false;
  int width_ = 0;
  int height_ = 0;
  uint64_t fileSize_ = 0;
  FileIdentity identity_;
  std::vector<unsigned char> bytes_;
};

// Decodes the image file held in `data` into `spr` as 8-bit RGBA, the way the loader does
// for a file: OK, or FAIL with the reason in LastSheetFileError() and `spr` left 0 x 0.
// The header is checked before anything is decoded, and the decoder's result is checked
// against it.
olc::rcode DecodeSheet(const unsigned char* data, size_t size, olc::Sprite* spr);

// Writes `sprite` to `file` as the compact encoder's smallest PNG of it, with `chunks`
// after the header, replacing the file only with a complete new one; one large image uses
// up to `threads` threads. OK, or FAIL with the reason in LastSheetFileError().
olc::rcode SaveCompactPng(const olc::Sprite& sprite, const PngChunks& chunks, const std::string& file,
                          unsigned threads, const FileIdentity* unchanged = nullptr, int folder = -1);

// The PNG file stb_image_write makes of `sprite`, as bytes, made by our own faster writer.
// Empty when it cannot be encoded.
std::vector<unsigned char> EncodePng(const olc::Sprite& sprite);

// The same file made by stb's own writer, `width` x `height` RGBA pixels: the reference our
// writer is compared with.
std::vector<unsigned char> StbEncodePng(const unsigned char* rgba, int width, int height);

// The loader's save: encodes `sprite` and replaces `file` with it. With `unchanged`, only
// while the file there is still that one (else FAIL with kChangedSinceRead as the reason).
// With `folder`, `file` is replaced inside that open folder, as ReplaceFile does it.
olc::rcode SaveSheet(const olc::Sprite& sprite, const std::string& file,
                     const FileIdentity* unchanged = nullptr, int folder = -1);

#endif  // TESSAROW_SHEET_CODEC_H
