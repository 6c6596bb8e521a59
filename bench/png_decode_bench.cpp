// Decoding alone: the loader's decode of each file against stb's, on files read into
// memory beforehand.
//
//   png_decode_bench [--all-cores | --on-worker] [--stb] FILE...   prints the seconds the decode took
//   png_decode_bench --compare FILE...                 checks that both give the same sheet
//
// One file after another on one thread; with --all-cores, one file per thread on as many
// threads as there are cores; with --on-worker, one after another on one thread that is not
// the main one, as in a run (glibc's malloc serves other threads from other arenas, which
// give memory back differently). --stb decodes with stb alone.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/thread_pool.h"
#include "codec/png_decode.h"
#include "codec/sheet_decode.h"

namespace {

std::vector<unsigned char> ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Whether both decoders give the same sheet, or refuse it for the same reason.
bool SameSheet(const std::string& name, const std::vector<unsigned char>& file, size_t* plain) {
  olc::Sprite ours, stb;
  std::optional<Failure> oursFailed = DecodeSheet(file.data(), file.size(), &ours);
  std::optional<Failure> stbFailed = DecodeSheetWithStb(file.data(), file.size(), &stb);
  olc::Sprite probe;
  if (DecodePlainPng(file.data(), file.size(), &probe)) ++*plain;
  bool same = oursFailed.has_value() == stbFailed.has_value();
  if (same && oursFailed) same = oursFailed->reason == stbFailed->reason;
  if (same && !oursFailed)
    same = ours.width == stb.width && ours.height == stb.height &&
           std::memcmp(ours.GetData(), stb.GetData(), ours.pColData.size() * sizeof(olc::Pixel)) == 0;
  if (!same) std::fprintf(stderr, "png_decode_bench: '%s' decodes differently\n", name.c_str());
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  bool allCores = false, onWorker = false, stbOnly = false, compare = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    std::string flag = argv[first];
    if (flag == "--all-cores") allCores = true;
    else if (flag == "--on-worker") onWorker = true;
    else if (flag == "--stb") stbOnly = true;
    else if (flag == "--compare") compare = true;
    else {
      std::fprintf(stderr, "png_decode_bench: unknown option '%s'\n", argv[first]);
      return 2;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: png_decode_bench [--all-cores | --on-worker] [--stb | --compare] FILE...\n");
    return 2;
  }
  std::vector<std::string> names(argv + first, argv + argc);
  std::vector<std::vector<unsigned char>> files;
  for (const std::string& name : names) files.push_back(ReadWhole(name));

  if (compare) {
    size_t differ = 0, plain = 0;
    for (size_t i = 0; i < files.size(); ++i)
      if (!SameSheet(names[i], files[i], &plain)) ++differ;
    std::printf("%zu files, %zu decoded by the plain PNG decoder, %zu differ\n", files.size(), plain, differ);
    return differ == 0 ? 0 : 1;
  }
  const unsigned threads = allCores ? std::max(std::thread::hardware_concurrency(), 1u) : 1u;
  std::atomic<bool> ok{true};
  const auto decodeAll = [&] {
    ForEachIndex(files.size(), threads, [&](size_t i) {
      olc::Sprite sheet;
      const auto& file = files[i];
      if (stbOnly ? DecodeSheetWithStb(file.data(), file.size(), &sheet)
                  : DecodeSheet(file.data(), file.size(), &sheet))
        ok = false;
    });
  };
  const auto start = std::chrono::steady_clock::now();
  if (onWorker) std::thread(decodeAll).join();
  else decodeAll();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f s\n", took.count());
  return ok ? 0 : 1;
}
