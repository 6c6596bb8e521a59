// The compact writer on grey and palette sheets, RGBA against indices: each file decoded to
// RGBA (DecodeSheet) and to palette indices (DecodeIndexedSheet), then written by the
// compact encoder from the RGBA pixels and from the indices, all on the calling thread. The
// sheets are masked first, as a run writes them: a colour not fully opaque is the blank
// pixel (on the indexed side, in the palette). Each indexed file is checked to be the RGBA
// one's, byte for byte.
//
//   compact_png_bench [--reps N] FILE...
//
// Prints one line of JSON: the median milliseconds per sheet of each decode and encode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/compact_png.h"
#include "codec/sheet_decode.h"
#include "repetitions.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sheet {
  std::string file;
  std::vector<unsigned char> bytes;
  olc::Sprite rgba;
  olc::IndexSprite indices;
};

olc::Pixel Masked(olc::Pixel p) { return p.a == 255 ? p : olc::BLANK; }

}  // namespace

int main(int argc, char** argv) {
  const auto [reps, first] = ReadRepetitions(argc, argv);
  if (argc - first < 1) {
    std::fprintf(stderr, "usage: compact_png_bench [--reps N] FILE...\n");
    return 2;
  }
  std::vector<Sheet> sheets;
  for (int i = first; i < argc; ++i) {
    Sheet sheet;
    sheet.file = argv[i];
    std::ifstream in(sheet.file, std::ios::binary);
    sheet.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (DecodeSheet(sheet.bytes.data(), sheet.bytes.size(), &sheet.rgba) ||
        !DecodeIndexedSheet(sheet.bytes.data(), sheet.bytes.size(), &sheet.indices)) {
      std::fprintf(stderr, "compact_png_bench: '%s' is not a grey or palette PNG that decodes\n", argv[i]);
      return 1;
    }
    sheets.push_back(std::move(sheet));
  }

  const double perSheetMs = 1000.0 / double(sheets.size());
  auto time = [&](auto&& work) {
    const Clock::time_point start = Clock::now();
    for (Sheet& sheet : sheets) work(sheet);
    return std::chrono::duration<double>(Clock::now() - start).count() * perSheetMs;
  };
  std::vector<double> rgbaDecode, indexedDecode, rgbaEncode, indexedEncode;
  std::vector<std::vector<unsigned char>> rgbaFiles(sheets.size()), indexedFiles(sheets.size());
  bool same = true;
  for (int rep = 0; rep < reps; ++rep) {
    rgbaDecode.push_back(time([](Sheet& s) { (void)DecodeSheet(s.bytes.data(), s.bytes.size(), &s.rgba); }));
    indexedDecode.push_back(
        time([](Sheet& s) { (void)DecodeIndexedSheet(s.bytes.data(), s.bytes.size(), &s.indices); }));
    for (Sheet& sheet : sheets) {
      for (olc::Pixel& p : sheet.rgba.pColData) p = Masked(p);
      for (olc::Pixel& p : sheet.indices.palette) p = Masked(p);
    }
    size_t i = 0;
    rgbaEncode.push_back(time([&](Sheet& s) {
      rgbaFiles[i++] = EncodeCompactPng(reinterpret_cast<const unsigned char*>(s.rgba.GetData()),
                                        uint32_t(s.rgba.width), uint32_t(s.rgba.height), {}, 1);
    }));
    i = 0;
    indexedEncode.push_back(time([&](Sheet& s) { indexedFiles[i++] = EncodeCompactPng(s.indices, {}, 1); }));
    for (size_t k = 0; k < sheets.size(); ++k) {
      if (rgbaFiles[k] == indexedFiles[k]) continue;
      std::fprintf(stderr, "compact_png_bench: the indexed file of '%s' differs\n", sheets[k].file.c_str());
      same = false;
    }
  }
  std::printf(
      "{\"sheets\": %zu, \"rgba_decode_ms\": %.2f, \"indexed_decode_ms\": %.2f, \"rgba_encode_ms\": %.2f, "
      "\"indexed_encode_ms\": %.2f}\n",
      sheets.size(), Median(rgbaDecode), Median(indexedDecode), Median(rgbaEncode), Median(indexedEncode));
  return same ? 0 : 1;
}
