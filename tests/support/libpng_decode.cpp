/*
 * Decodes a PNG held in memory with libpng and returns it as a sprite. DecodeWithLibpng owns the
 * buffers and the libpng structs, while Decode makes the libpng calls that can fail. One Reader
 * serves both as input source and as error context. An error is noted in it and then jumps back
 * into Decode, which returns false; a warning is noted and decoding goes on.
 */
#include "libpng_decode.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace testing_support {
namespace {

// Borrows the file's bytes and the problem list, which must outlive the decoding. `at` is the next
// unread byte.
struct Reader {
  const std::string* png;
  size_t at;
  std::string* problems;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t size) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  // `at` never passes the end, so the subtraction cannot wrap. With 10 bytes left and 20 asked
  // for, png_error leaves this function before anything is copied.
  if (reader->png->size() - reader->at < size) png_error(png, "file ends early");
  std::memcpy(out, reader->png->data() + reader->at, size);
  reader->at += size;
}

// libpng requires that an error handler does not return, hence the jump to the setjmp in Decode.
void Error(png_structp png, png_const_charp message) {
  *static_cast<Reader*>(png_get_error_ptr(png))->problems += std::string("error: ") + message + "\n";
  png_longjmp(png, 1);
}

void Warning(png_structp png, png_const_charp message) {
  *static_cast<Reader*>(png_get_error_ptr(png))->problems += std::string("warning: ") + message + "\n";
}

// Fills `rows` (and the size) or returns false; no C++ object is made between setjmp and
// the jumps, so none is skipped over.
bool Decode(Reader* reader, png_structp png, png_infop info, std::vector<unsigned char>* pixels,
            std::vector<png_bytep>* rows, png_uint_32* width, png_uint_32* height) {
  // Returns 0 when first called and nonzero after a jump, so it must precede the calls that may
  // fail.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadBytes);
  png_read_info(png, info);
  png_set_expand(png);  // palette, low-depth grey and tRNS to 8 bits with alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds opaque alpha to images that have none; existing alpha stays.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != size_t(*width) * 4) png_error(png, "not widened to RGBA");
  pixels->resize(size_t(*width) * *height * 4);
  rows->resize(*height);
  // These pointers lead into `pixels`, which must not be resized from here on.
  for (png_uint_32 y = 0; y < *height; ++y) (*rows)[y] = pixels->data() + size_t(y) * *width * 4;
  png_read_image(png, rows->data());
  // Reads on to the end of the file, so problems after the image data are reported too.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

olc::Sprite DecodeWithLibpng(const std::string& png_bytes, std::string* problems) {
  Reader reader{&png_bytes, 0, problems};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, Error, Warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<unsigned char> pixels;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0, height = 0;
  olc::Sprite image;
  if (info && Decode(&reader, png, info, &pixels, &rows, &width, &height)) {
    image.width = int32_t(width);
    image.height = int32_t(height);
    const auto* rgba = reinterpret_cast<const olc::Pixel*>(pixels.data());
    image.pColData.assign(rgba, rgba + size_t(width) * height);
  }
  // Runs after success and failure alike.
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return image;
}

}  // namespace testing_support
