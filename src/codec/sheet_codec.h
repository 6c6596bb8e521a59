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

#include "olc/image_loader.h"
#include "olc/sprite.h"

// Why the last load or save that failed on this thread failed ("no such file", ...).
const std::string& LastSheetFileError();

// The largest decoded sheet accepted, in bytes of RGBA pixels: 1 GiB, e.g. 16384 x 16384.
// stb's decoder and PNG writer count bytes in int, so nothing above 2 GiB could be read or
// written at all, and a run holds each sheet twice (the sheet and its reordered canvas) plus
// the encoder's filtered copy of it.
constexpr uint64_t kMaxSheetBytes = uint64_t(1) << 30;

// Decodes the image file held in `data` into `spr` as 8-bit RGBA, the way the loader does
// for a file: OK, or FAIL with the reason in LastSheetFileError() and `spr` left 0 x 0.
// The header is checked before anything is decoded, and the decoder's result is checked
// against it.
olc::rcode DecodeSheet(const unsigned char* data, size_t size, olc::Sprite* spr);

// The PNG file stb_image_write makes of `sprite`, as bytes, made by our own faster writer.
// Empty when it cannot be encoded.
std::vector<unsigned char> EncodePng(const olc::Sprite& sprite);

// The same file made by stb's own writer, `width` x `height` RGBA pixels: the reference our
// writer is compared with.
std::vector<unsigned char> StbEncodePng(const unsigned char* rgba, int width, int height);

#endif  // TESSAROW_SHEET_CODEC_H
