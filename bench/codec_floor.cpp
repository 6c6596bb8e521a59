// The codec floor: what decoding and re-encoding the sheets costs with nothing else done.
// Each file is decoded with stbi_load into 8-bit RGBA and written unchanged with stb's PNG
// writer at its default settings, under its own name in OUTDIR.
//
//   codec_floor [--all-cores] [--phases] OUTDIR FILE...
//
// One file after another on one thread; with --all-cores, one file per thread on as many
// threads as there are cores. --phases prints the time spent decoding and encoding, summed
// over the files.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/thread_pool.h"
#include "stb_image.h"
#include "stb_image_write.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> decodeNanoseconds{0}, encodeNanoseconds{0};

int64_t NanosecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

bool DecodeAndWrite(const std::string& file, const std::filesystem::path& outdir) {
  Clock::time_point start = Clock::now();
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
  decodeNanoseconds += NanosecondsSince(start);
  if (!pixels) {
    std::fprintf(stderr, "codec_floor: cannot read '%s': %s\n", file.c_str(), stbi_failure_reason());
    return false;
  }
  std::string output = (outdir / std::filesystem::path(file).filename()).string();
  start = Clock::now();
  bool written = stbi_write_png(output.c_str(), w, h, 4, pixels, w * 4) != 0;
  encodeNanoseconds += NanosecondsSince(start);
  stbi_image_free(pixels);
  if (!written) std::fprintf(stderr, "codec_floor: cannot write '%s'\n", output.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  bool allCores = false, phases = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    std::string flag = argv[first];
    if (flag == "--all-cores") allCores = true;
    else if (flag == "--phases") phases = true;
    else {
      std::fprintf(stderr, "codec_floor: unknown option '%s'\n", argv[first]);
      return 2;
    }
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: codec_floor [--all-cores] [--phases] OUTDIR FILE...\n");
    return 2;
  }
  std::filesystem::path outdir = argv[first];
  std::vector<std::string> files(argv + first + 1, argv + argc);
  std::atomic<bool> ok{true};
  unsigned threads = allCores ? std::max(std::thread::hardware_concurrency(), 1u) : 1u;
  ForEachIndex(files.size(), threads, [&](size_t i) {
    if (!DecodeAndWrite(files[i], outdir)) ok = false;
  });
  if (phases)
    std::printf("decode %.3f s, encode %.3f s\n", double(decodeNanoseconds) / 1e9, double(encodeNanoseconds) / 1e9);
  return ok ? 0 : 1;
}
