// Sheet image files: decoding them into sprites and writing sprites as PNG.
//
// This module defines olc::ImageLoader_STB, the loader the engine installs in its
// image-loader slot. Loading decodes any format stb_image reads into 8-bit RGBA; saving
// writes exactly the bytes of stb's PNG writer at its default settings, and replaces an
// existing file only with a complete new one.
#ifndef TESSAROW_SHEET_CODEC_H
#define TESSAROW_SHEET_CODEC_H

#include <string>
#include <vector>

#include "olc/image_loader.h"
#include "olc/sprite.h"

// Why the last load or save that failed on this thread failed ("no such file", ...).
const std::string& LastSheetFileError();
void SetSheetFileError(std::string reason);

// The PNG file stb_image_write makes of `sprite`, as bytes. Empty when it cannot be encoded.
std::vector<unsigned char> EncodePng(const olc::Sprite& sprite);

#endif  // TESSAROW_SHEET_CODEC_H
