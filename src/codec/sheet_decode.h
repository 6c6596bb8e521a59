// Decoding a sheet file into a sprite of 8-bit RGBA pixels: any format stb_image reads,
// each guarded against what stb cannot be trusted with.
#ifndef TESSAROW_SHEET_DECODE_H
#define TESSAROW_SHEET_DECODE_H

#include <cstddef>
#include <optional>
#include <string>

#include "base/failure.h"
#include "olc/index_sprite.h"
#include "olc/sprite.h"

// Decodes the image file held in `data` into `spr` as 8-bit RGBA; on failure `spr` is left
// 0 x 0. The header is checked before anything is decoded, and the decoder's result is
// checked against it.
// Most PNG files are decoded by DecodePlainPng (png_decode.h), to the same pixels.
[[nodiscard]] std::optional<Failure> DecodeSheet(const unsigned char* data, size_t size, olc::Sprite* spr);
// A grey or palette PNG file of 1 to 8 bits that DecodeSheet reads with DecodePlainPng,
// decoded into palette indices instead: true, and spr->Widened() is exactly DecodeSheet's
// sheet. spr->blank is an index whose colour is the blank pixel when the palette has one;
// when none has, it is 0, whose colour is then not blank (the caller must check). False for
// every other file, `spr` left empty: DecodeSheet reads or refuses it as it would anyway.
[[nodiscard]] bool DecodeIndexedSheet(const unsigned char* data, size_t size, olc::IndexSprite* spr);
// DecodeSheet with stb alone, to compare with.
[[nodiscard]] std::optional<Failure> DecodeSheetWithStb(const unsigned char* data, size_t size, olc::Sprite* spr);

// Reads `file` whole (SheetRead) and decodes it into `spr`, as the engine's loader does.
[[nodiscard]] std::optional<Failure> LoadSheet(const std::string& file, olc::Sprite* spr);

#endif  // TESSAROW_SHEET_DECODE_H
