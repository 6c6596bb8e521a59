// Writing sheets as PNG files: the bytes of stb's PNG writer at its default settings, or
// with --compact the smallest PNG of the pixels; an existing file is replaced only with a
// complete new one (ReplaceFile).
#ifndef TESSAROW_SHEET_SAVE_H
#define TESSAROW_SHEET_SAVE_H

#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "codec/png_chunks.h"
#include "files/file_identity.h"
#include "olc/index_sprite.h"
#include "olc/sprite.h"

// The PNG file stb_image_write makes of `sprite`, as bytes, made by our own faster writer.
// Empty when it cannot be encoded.
std::vector<unsigned char> EncodePng(const olc::Sprite& sprite);

// The same file made by stb's own writer, `width` x `height` RGBA pixels: the reference our
// writer is compared with.
std::vector<unsigned char> StbEncodePng(const unsigned char* rgba, int width, int height);

// Encodes `sprite` (EncodePng) and replaces `file` with it. With `unchanged`, only while the
// file there is still that one (else a kChangedSinceRead failure). With `folder`, `file` is
// replaced inside that open folder; with `written`, *written is the file made. All three as
// ReplaceFile takes them.
[[nodiscard]] std::optional<Failure> SaveSheet(const olc::Sprite& sprite, const std::string& file,
                                               const FileIdentity* unchanged = nullptr, int folder = -1,
                                               FileIdentity* written = nullptr);

// SaveSheet with the compact encoder's smallest PNG of `sprite`, with `chunks` after the
// header; one large image uses up to `threads` threads.
[[nodiscard]] std::optional<Failure> SaveCompactPng(const olc::Sprite& sprite, const PngChunks& chunks,
                                                    const std::string& file, unsigned threads,
                                                    const FileIdentity* unchanged = nullptr, int folder = -1,
                                                    FileIdentity* written = nullptr);
// The same for an image of palette indices: the bytes it gives for image.Widened().
[[nodiscard]] std::optional<Failure> SaveCompactPng(const olc::IndexSprite& image, const PngChunks& chunks,
                                                    const std::string& file, unsigned threads,
                                                    const FileIdentity* unchanged = nullptr, int folder = -1,
                                                    FileIdentity* written = nullptr);

#endif  // TESSAROW_SHEET_SAVE_H
