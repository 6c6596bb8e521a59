// The PNG writers alone, ours against stb's, on the same decoded sheets in one process:
// every repetition encodes all files with stb's writer, then with ours, both on the calling
// thread only (ours without its filter threads). Each of our files is checked to be stb's.
//
//   png_writer_bench [--reps N] FILE...
//
// Prints one line of JSON: the median seconds of each writer over all files, and the
// megabytes of pixels they encoded.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/png_writer.h"
#include "codec/sheet_save.h"
#include "repetitions.h"
#include "stb_image.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Image {
  std::string file;
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

}  // namespace

int main(int argc, char** argv) {
  const auto [reps, first] = ReadRepetitions(argc, argv);
  if (argc - first < 1) {
    std::fprintf(stderr, "usage: png_writer_bench [--reps N] FILE...\n");
    return 2;
  }
  std::vector<Image> images;
  double megabytes = 0;
  for (int i = first; i < argc; ++i) {
    Image image;
    image.file = argv[i];
    int channels = 0;
    unsigned char* pixels = stbi_load(argv[i], &image.width, &image.height, &channels, 4);
    if (!pixels) {
      std::fprintf(stderr, "png_writer_bench: cannot read '%s': %s\n", argv[i], stbi_failure_reason());
      return 1;
    }
    image.rgba.assign(pixels, pixels + size_t(image.width) * size_t(image.height) * 4);
    stbi_image_free(pixels);
    megabytes += double(image.rgba.size()) / (1 << 20);
    images.push_back(std::move(image));
  }

  PngWriterOptions oneThread;
  oneThread.filterThreads = 0;
  std::vector<std::vector<unsigned char>> reference(images.size());
  std::vector<double> stb, ours;
  auto time = [&](auto&& encode) {
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < images.size(); ++i) encode(i);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  bool same = true;
  auto check = [&](size_t i, const std::vector<unsigned char>& png) {
    if (png == reference[i]) return;
    std::fprintf(stderr, "png_writer_bench: our bytes differ from stb's on '%s'\n", images[i].file.c_str());
    same = false;
  };
  for (int rep = 0; rep < reps; ++rep) {
    stb.push_back(
        time([&](size_t i) { reference[i] = StbEncodePng(images[i].rgba.data(), images[i].width, images[i].height); }));
    std::vector<std::vector<unsigned char>> out(images.size());
    ours.push_back(time([&](size_t i) {
      out[i] = EncodeRgbaPng(images[i].rgba.data(), images[i].width, images[i].height, oneThread);
    }));
    for (size_t i = 0; i < images.size(); ++i) check(i, out[i]);
  }
  std::printf("{\"stb\": %.4f, \"ours\": %.4f, \"megabytes\": %.1f}\n", Median(stb), Median(ours), megabytes);
  return same ? 0 : 1;
}
