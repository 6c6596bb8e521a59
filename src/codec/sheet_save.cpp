/*
 * Turns an image into a complete PNG in memory, then hands the bytes to ReplaceFile, so a failed
 * encoding leaves the file on disk untouched. The saving functions differ only in the encoder they
 * pass to EncodeAndReplace, which holds the shared checks and failures. StbEncodePng stands apart
 * from them and only returns bytes.
 */
#include "codec/sheet_save.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "codec/compact_png.h"
#include "codec/png_writer.h"
#include "codec/sheet_failures.h"
#include "files/file_replace.h"
#include "stb_image_write.h"

// Defined by stb_image_write's implementation, but not declared in its header.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes, int x, int y, int n,
                                                int* out_len);

namespace {

// stb's writer allocates its result with malloc by default, so it must go back through free, not
// delete.
struct StbFree {
  void operator()(void* p) const { std::free(p); }
};

// Encodes with `encode`, which gives nothing where it cannot, and replaces `file` with it.
template <typename Encode>
std::optional<Failure> EncodeAndReplace(Encode encode, const std::string& file, const FileIdentity* unchanged,
                                        int folder, FileIdentity* written) {
  // Checked first, so that no time is spent encoding an image that has nowhere to go.
  if (file.empty()) return EmptyFileName();
  std::vector<unsigned char> png;
  // An encoder that throws bad_alloc leaves `png` empty, just like one that returns nothing; both
  // end in the same failure below.
  try {
    png = encode();
  } catch (const std::bad_alloc&) {
  }
  if (png.empty()) return NoMemoryToEncode();
  return ReplaceFile(file, png.data(), png.size(), unchanged, folder, written);
}

}  // namespace

std::vector<unsigned char> EncodePng(const olc::Sprite& sprite) {
  return EncodeRgbaPng(reinterpret_cast<const unsigned char*>(sprite.GetData()), sprite.width, sprite.height);
}

std::vector<unsigned char> StbEncodePng(const unsigned char* rgba, int width, int height) {
  int length = 0;
  // Rows are width * 4 bytes apart, without padding: 400 bytes for a width of 100. The pointer
  // owns stb's buffer, which is freed even if the copy below throws.
  std::unique_ptr<unsigned char, StbFree> png(stbi_write_png_to_mem(rgba, width * 4, width, height, 4, &length));
  if (!png) return {};
  return std::vector<unsigned char>(png.get(), png.get() + length);
}

std::optional<Failure> SaveSheet(const olc::Sprite& sprite, const std::string& file, const FileIdentity* unchanged,
                                 int folder, FileIdentity* written) {
  // Capturing by reference is enough: the encoder runs before EncodeAndReplace returns.
  return EncodeAndReplace([&] { return EncodePng(sprite); }, file, unchanged, folder, written);
}

std::optional<Failure> SaveCompactPng(const olc::Sprite& sprite, const PngChunks& chunks, const std::string& file,
                                      unsigned threads, const FileIdentity* unchanged, int folder,
                                      FileIdentity* written) {
  return EncodeAndReplace(
      [&] {
        return EncodeCompactPng(reinterpret_cast<const unsigned char*>(sprite.GetData()), uint32_t(sprite.width),
                                uint32_t(sprite.height), chunks, threads);
      },
      file, unchanged, folder, written);
}

std::optional<Failure> SaveCompactPng(const olc::IndexSprite& image, const PngChunks& chunks, const std::string& file,
                                      unsigned threads, const FileIdentity* unchanged, int folder,
                                      FileIdentity* written) {
  // The image goes in as indices, not as RGBA bytes, which picks the encoder's other overload.
  return EncodeAndReplace([&] { return EncodeCompactPng(image, chunks, threads); }, file, unchanged, folder, written);
}
