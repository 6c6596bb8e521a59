/*
 * Decodes a sheet file into a sprite's pixels and writes a sprite back as PNG. Both loader methods
 * report failure through Fail, which stores the reason for the calling thread and hands back the
 * code, so LastSheetFileError is to be read right after a failure. Saving encodes the whole image
 * in memory before it hands the bytes to ReplaceFile, so a failed encode never touches the target.
 */
#include "sheet_codec.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "file_replace.h"
#include "system_reason.h"
#include "stb_image.h"
#include "stb_image_write.h"

// Defined by stb_image_write's implementation, but not declared in its header.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                               int x, int y, int n, int* out_len);

namespace {

// One per thread, so sheets handled at the same time don't mix up their reasons. A success does
// not clear it.
thread_local std::string lastError;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
struct StbFree {
  void operator()(void* p) const { std::free(p); }
};

olc::rcode Fail(olc::rcode code, std::string reason) {
  lastError = std::move(reason);
  return code;
}

}  // namespace

const std::string& LastSheetFileError() { return lastError; }
void SetSheetFileError(std::string reason) { lastError = std::move(reason); }

olc::rcode olc::ImageLoader_STB::LoadImageResource(olc::Sprite* spr, const std::string& file,
                                                   olc::ResourcePack*) {
  // Dropped first, so a failed load leaves the sprite without pixels; its width and height change
  // only on success.
  spr->pColData.clear();
  struct stat info;
  if (stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return Fail(olc::NO_FILE, "no such file");
    return Fail(olc::FAIL, SystemReason(errno));
  }
  if (S_ISDIR(info.st_mode)) return Fail(olc::FAIL, "is a directory");

  std::unique_ptr<FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
  if (!in) return Fail(olc::FAIL, SystemReason(errno));
  int w = 0, h = 0, channels = 0;
  // The 4 asks for RGBA whatever the file holds, which the cast to olc::Pixel below relies on;
  // `channels` gets the file's own count.
  std::unique_ptr<unsigned char, StbFree> pixels(stbi_load_from_file(in.get(), &w, &h, &channels, 4));
  if (!pixels) {
    const char* why = stbi_failure_reason();
    if (why && std::strcmp(why, "outofmem") == 0) return Fail(olc::FAIL, "too large to load");
    return Fail(olc::FAIL, "not a readable image");
  }

  try {
    spr->pColData.assign(reinterpret_cast<const olc::Pixel*>(pixels.get()),
                         reinterpret_cast<const olc::Pixel*>(pixels.get()) + size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return Fail(olc::FAIL, "too large to load");
  }
  spr->width = w;
  spr->height = h;
  return olc::OK;
}

std::vector<unsigned char> EncodePng(const olc::Sprite& sprite) {
  int length = 0;
  std::unique_ptr<unsigned char, StbFree> png(stbi_write_png_to_mem(
      reinterpret_cast<const unsigned char*>(sprite.GetData()), sprite.width * 4, sprite.width,
      sprite.height, 4, &length));
  if (!png) return {};
  return std::vector<unsigned char>(png.get(), png.get() + length);
}

olc::rcode olc::ImageLoader_STB::SaveImageResource(olc::Sprite* spr, const std::string& file) {
  if (file.empty()) return Fail(olc::FAIL, "empty file name");
  std::vector<unsigned char> png;
  try {
    // Running out of memory here leaves `png` empty, just as a failed encode does, so one check
    // covers both.
    png = EncodePng(*spr);
  } catch (const std::bad_alloc&) {
  }
  if (png.empty()) return Fail(olc::FAIL, "not enough memory to encode it");
  std::string err;
  if (!ReplaceFile(file, png.data(), png.size(), &err)) return Fail(olc::FAIL, err);
  return olc::OK;
}
