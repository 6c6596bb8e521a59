// --compact as a user runs it: the built tessarow in a temporary folder, outputs decoded by
// stb and by libpng and compared with what the default writer makes of the same run.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "codec/compact_png.h"
#include "libpng_decode.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DecodeWithLibpng;
using testing_support::PngChunk;
using testing_support::PngChunksOf;
using testing_support::PngChunkTypes;
using testing_support::PngOfRows;
using testing_support::ReadBytes;
using testing_support::ReadImage;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::RunToolInTerminal;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WritePng;

// Hands the sprite's pixel memory to the encoder as raw bytes, four to a pixel in row order, with
// no conversion on the way. The result becomes a std::string because the tests splice chunks into
// it and write it out as file contents.
std::string CompactPng(const olc::Sprite& image) {
  std::vector<unsigned char> png = EncodeCompactPng(reinterpret_cast<const unsigned char*>(image.GetData()),
                                                    uint32_t(image.width), uint32_t(image.height));
  return std::string(png.begin(), png.end());
}

// Pixel-art-like: a few flat colours in runs, every row different, a tail below the last
// whole block (frames 4 high), and partly transparent pixels that only --copy-alpha keeps.
olc::Sprite ArtSheet() {
  // The last entry has the RGB of the second at alpha 128, so the two differ in nothing but alpha.
  // Without --copy-alpha it is not stored, which leaves the blank pixel and three opaque colours.
  const olc::Pixel colours[] = {olc::BLANK, {200, 40, 40}, {40, 200, 40}, {30, 30, 90}, {200, 40, 40, 128}};
  // With 4x4 frames a block is 16 rows, so 75 rows make four blocks (64 rows) and a tail of 11.
  // The 70 columns are 17 frames and 2 pixels over.
  olc::Sprite sheet(70, 75);
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) sheet.SetPixel(x, y, colours[(x / 7 + y / 3 + x * y / 50) % 5]);
  return sheet;
}

TEST(EndToEnd, CompactWritesTheDefaultPixelsUnderEveryOption) {
  TempDir dir;
  WritePng(dir / "art.png", ArtSheet());
  // Two blocks of 16 rows with 5 rows of tail, and a width that is not a multiple of 4.
  WritePng(dir / "pattern.png", testing_support::PatternSheet(9, 37));
  // Naming the type on the first entry lets the compiler deduce the list's element type; a bare
  // braced entry gives it nothing to deduce from.
  for (std::vector<std::string> options :
       {std::vector<std::string>{}, {"--copy-alpha"}, {"--keep-tail"}, {"--copy-alpha", "--keep-tail"}}) {
    // SWNE gives each frame row a slot of its own. NNSS sends two rows to one slot twice over, so
    // rows are drawn on top of each other and two slots of each block stay blank.
    for (const char* directions : {"SWNE", "NNSS"}) {
      SCOPED_TRACE(::testing::PrintToString(options) + " " + directions);
      // Both folders start empty in each round, so an output left from the round before cannot
      // stand in for one that was not written.
      fs::remove_all(dir / "default");
      fs::remove_all(dir / "compact");
      fs::create_directory(dir / "default");
      fs::create_directory(dir / "compact");
      std::vector<std::string> args = options, files = {"art.png", "pattern.png"};
      args.insert(args.end(), {"-o", "default", directions, "4x4"});
      args.insert(args.end(), files.begin(), files.end());
      ASSERT_EQ(RunTool(dir.path(), args).status, 0);
      // Starts again from the bare options, since args still holds the folder and files of the
      // default run.
      args = options;
      args.insert(args.end(), {"--compact", "-o", "compact", directions, "4x4"});
      args.insert(args.end(), files.begin(), files.end());
      RunResult run = RunTool(dir.path(), args);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "Done!\n");
      for (const std::string& file : files) {
        SCOPED_TRACE(file);
        olc::Sprite expected = ReadImage(dir / "default" / file);
        // Two empty images would compare equal, so the reference must hold pixels before anything
        // is held against it.
        ASSERT_GT(expected.width, 0);
        EXPECT_EQ(ReadImage(dir / "compact" / file), expected);
        std::string problems;
        EXPECT_EQ(DecodeWithLibpng(ReadBytes(dir / "compact" / file), &problems), expected);
        EXPECT_EQ(problems, "");
        EXPECT_LT(fs::file_size(dir / "compact" / file), fs::file_size(dir / "default" / file));
      }
    }
  }
}

TEST(EndToEnd, CompactKeepsTheColourChunksOfAPngInput) {
  TempDir dir;
  std::string png = CompactPng(ArtSheet());
  // Offset 33 is just past IHDR: 8 bytes of signature, then 4 of length, 4 of type, 13 of data and
  // 4 of CRC. The colour chunks have to stand before PLTE and IDAT. The lengths are spelled out
  // because the data holds zero bytes, at which a plain C string would end.
  png.insert(33, PngChunk("gAMA", std::string("\0\0\xb1\x8f", 4)) + PngChunk("sRGB", std::string("\0", 1)) +
                     PngChunk("tEXt", std::string("Comment\0kept nowhere", 20)) +
                     PngChunk("pHYs", std::string("\0\0\x0b\x13\0\0\x0b\x13\1", 9)));
  WriteBytes(dir / "hero.png", png);
  // Two copies of one input, because a run without -o writes over the file it reads.
  WriteBytes(dir / "villain.png", png);
  ASSERT_EQ(RunTool(dir.path(), {"--compact", "SWNE", "4x4", "hero.png"}).status, 0);
  ASSERT_EQ(RunTool(dir.path(), {"SWNE", "4x4", "villain.png"}).status, 0);
  std::string compact = ReadBytes(dir / "hero.png");
  // The text chunk is the one inserted chunk that is gone; the others keep their order and stay
  // ahead of the palette.
  EXPECT_EQ(PngChunkTypes(compact), "IHDR gAMA sRGB pHYs PLTE tRNS IDAT IEND");
  EXPECT_EQ(PngChunkTypes(ReadBytes(dir / "villain.png")), "IHDR IDAT IEND");  // the default writes none
  EXPECT_EQ(ReadImage(dir / "hero.png"), ReadImage(dir / "villain.png"));
}

TEST(EndToEnd, DryRunSaysWhichColourTypeCompactWrites) {
  TempDir dir;
  olc::Sprite greys(80, 64);
  // Red, green and blue are equal throughout, and alpha climbs by 4 a row to 252 at row 63. It
  // never reaches 255, so the mask rule stores no pixel of this sheet.
  for (int y = 0; y < greys.height; ++y)
    for (int x = 0; x < greys.width; ++x)
      greys.SetPixel(x, y, olc::Pixel(uint8_t(3 * x), uint8_t(3 * x), uint8_t(3 * x), uint8_t(4 * y)));
  WritePng(dir / "art.png", ArtSheet());
  WritePng(dir / "shadow.png", greys);
  struct Case {
    std::vector<std::string> options;
    const char* directions;
    const char* file;
    const char* described;
    // The numbers as IHDR codes them: 0 is grey, 3 palette, 4 grey with alpha. Four palette
    // entries fit in 2 bits; a fifth needs 3, and PNG's next depth for a palette is 4.
    int colourType, bitDepth;
  } cases[] = {
      {{}, "NESW", "art.png", "2-bit palette", 3, 2},  // the partly transparent colour is dropped
      {{"--copy-alpha"}, "NESW", "art.png", "4-bit palette", 3, 4},
      {{}, "NESW", "shadow.png", "1-bit grey with a transparent key", 0, 1},  // no pixel is opaque: all blank
      {{"--copy-alpha"}, "NESW", "shadow.png", "8-bit grey + alpha", 4, 8},
      // Later rows drawn over earlier ones, and rows left blank.
      {{"--copy-alpha"}, "NNSS", "shadow.png", "8-bit grey + alpha", 4, 8},
      {{"--keep-tail"}, "NNSS", "art.png", "2-bit palette", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.directions + " " + ::testing::PrintToString(c.options));
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--compact", "-o", "out", c.directions, "4x4", c.file});
    // -n goes in front so that erasing the first argument below gives the real run with otherwise
    // identical arguments.
    args.insert(args.begin(), "-n");
    RunResult dry = RunTool(dir.path(), args);
    ASSERT_EQ(dry.status, 0) << dry.err;
    // Each report is one line, wrapped at 80 columns.
    std::string report;
    // Undoes the wrapping: a newline followed by two spaces becomes one space, and the index skips
    // the indent. A newline without that indent ends a report and is kept.
    for (size_t k = 0; k < dry.err.size(); ++k) {
      const bool wrap = dry.err.compare(k, 3, "\n  ") == 0;
      report += wrap ? ' ' : dry.err[k];
      if (wrap) k += 2;
    }
    const std::string said = std::string(", --compact: ") + c.described;
    size_t at = report.find(said);
    ASSERT_NE(at, std::string::npos) << dry.err;
    // The description must end here; otherwise a longer one that merely begins with the expected
    // words would pass.
    EXPECT_TRUE(report[at + said.size()] == ';' || report[at + said.size()] == '\n') << dry.err;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    args.erase(args.begin());
    ASSERT_EQ(RunTool(dir.path(), args).status, 0);
    std::string written = ReadBytes(dir / "out" / c.file);
    // Bytes 24 and 25 are read next: 8 of signature, 8 of chunk length and type, and 8 of width
    // and height come before the bit depth, and the colour type follows it.
    ASSERT_GT(written.size(), 26u);
    EXPECT_EQ(written[25], c.colourType);
    EXPECT_EQ(written[24], c.bitDepth);
  }
}

TEST(EndToEnd, OutputsOverTwiceTheirInputsAtATerminalNameCompact) {
  TempDir dir;
  // The input is already as the compact writer makes it, so the default writer's output is what
  // grows past twice its size.
  WriteBytes(dir / "small.png", CompactPng(ArtSheet()));
  RunResult grown = RunToolInTerminal(dir.path(), {"--no-window", "NESW", "4x4", "small.png"});
  EXPECT_EQ(grown.status, 0);
  EXPECT_NE(grown.err.find("tessarow: note: the outputs take "), std::string::npos) << grown.err;
  // Fitted to 80 columns, like every notice.
  EXPECT_NE(grown.err.find(" times the room of the inputs (--compact\n  writes them as small as it can)\n"),
            std::string::npos)
      << grown.err;

  // The run above wrote over small.png with its larger output, so the small input has to be put
  // back.
  WriteBytes(dir / "small.png", CompactPng(ArtSheet()));
  // The compact run goes first: it leaves a compact file in place, so the -q run also starts from
  // a small input and its silence comes from -q.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--no-window", "--compact", "NESW", "4x4", "small.png"},
        {"--no-window", "-q", "NESW", "4x4", "small.png"}}) {
    RunResult run = RunToolInTerminal(dir.path(), args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find("note: the outputs"), std::string::npos) << run.err;
  }
  // Not at a terminal: nothing.
  WriteBytes(dir / "small.png", CompactPng(ArtSheet()));
  EXPECT_EQ(RunTool(dir.path(), {"NESW", "4x4", "small.png"}).err.find("note: the outputs"), std::string::npos);
}

}  // namespace

// Palette and grey inputs are reordered as indices: the same bytes as the same pixels given
// as RGBA, with or without --compact, whichever colours the palette holds and whatever the
// options.
olc::Sprite PaletteArt(int width, int height, std::vector<olc::Pixel> colours) {
  olc::Sprite sheet(width, height);
  // The index is a sum of steps taken modulo the palette size, which must not be zero. With ten
  // colours, x = 40 and y = 10 give 8 + 3 + 10 = 21, so colour 1.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet.SetPixel(x, y, colours[size_t(x / 5 + y / 3 + x * y / 37) % colours.size()]);
  return sheet;
}

// A 4-bit grey PNG with a tRNS key, its samples in runs.
std::string KeyedGreyPng(int width, int height) {
  // Each row is a filter byte of 0 (no filter) and then two samples to a byte, the left one in the
  // high half. At width 80 that is 41 bytes. A sample holds for six pixels: in row 0, x = 18 to 23
  // have value 3, the one the tRNS key makes transparent.
  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows += '\0';
    for (int x = 0; x < width; x += 2) {
      auto sample = [&](int at) { return char((at / 6 + y / 2) % 16); };
      rows += char(sample(x) << 4 | sample(x + 1));
    }
  }
  return PngOfRows(width, height, 4, 0, false, rows).insert(33, PngChunk("tRNS", std::string("\0\x03", 2)));
}

TEST(EndToEnd, PaletteInputsAreWrittenAsTheirRgbaTwins) {
  TempDir dir;
  // Hair edges and a shadow: partly transparent entries; a see-through entry with a colour,
  // so no entry is the blank pixel.
  const std::vector<olc::Pixel> lpc = {{10, 20, 30, 0},  {200, 40, 40},      {40, 200, 40},   {30, 30, 90},
                                       {90, 60, 20, 96}, {0, 0, 0, 160},     {250, 250, 250}, {120, 80, 50},
                                       {0, 0, 0},        {180, 120, 60, 200}};
  std::vector<olc::Pixel> many;
  // 200 entries need 8-bit indices. Entries 0, 50, 100 and 150 are fully transparent but keep a
  // colour, so they too differ from the blank pixel.
  for (int i = 0; i < 200; ++i)
    many.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i % 50 ? 255 : 0)});
  // Every index used, all opaque: no index is left for the blank lines.
  olc::Sprite opaque256(96, 68);
  // All three channels follow from x + 96 * y modulo 256, so there are exactly 256 colours; (64,
  // 2) gives 256 and repeats the colour of (0, 0).
  for (int y = 0; y < opaque256.height; ++y)
    for (int x = 0; x < opaque256.width; ++x)
      opaque256.SetPixel(x, y, {uint8_t(x + 96 * y), uint8_t((x + 96 * y) * 3), uint8_t((x + 96 * y) * 11)});
  const std::map<std::string, std::string> inputs = {
      {"lpc.png", CompactPng(PaletteArt(80, 76, lpc))},
      {"many.png", CompactPng(PaletteArt(96, 68, many))},
      {"opaque256.png", CompactPng(opaque256)},
      {"grey.png", KeyedGreyPng(80, 76)},
  };
  fs::create_directory(dir / "twins");
  std::vector<std::string> files;
  for (const auto& [name, png] : inputs) {
    // Byte 9 of the IHDR data is the colour type. If the encoder had picked RGBA for an input, the
    // comparison below would no longer exercise indices, so this stops the test first.
    ASSERT_EQ(PngChunksOf(png)[0].second[9], name == "grey.png" ? 0 : 3) << name;
    WriteBytes(dir / name, png);
    // The twin is the decoded picture written anew under the same name, so outputs and data files
    // pair up by name.
    WritePng(dir / "twins" / name, ReadImage(dir / name));
    files.push_back(name);
  }
  for (std::vector<std::string> options : {std::vector<std::string>{},
                                           {"--copy-alpha"},
                                           {"--keep-tail"},
                                           {"--lossless"},
                                           {"--columns"},
                                           {"--mirror", "E=W", "--frames", "3,0-1"},
                                           {"--lossless", "--only-blocks", "2,tail1"},
                                           {"--data", "--keep-tail"}}) {
    for (const char* directions : {"ESWN", "NNSS"}) {
      SCOPED_TRACE(::testing::PrintToString(options) + " " + directions);
      for (const char* out : {"indexed", "rgba", "indexed-default", "default"}) {
        fs::remove_all(dir / out);
        fs::create_directory(dir / out);
      }
      // The output path is taken from the folder the tool runs in, which is why the twins' runs
      // pass "../" to land beside the others. A failing run is recorded and the comparisons still
      // go on.
      auto run = [&](const fs::path& folder, const std::string& out, bool compact) {
        std::vector<std::string> args = options;
        if (compact) args.push_back("--compact");
        args.insert(args.end(), {"-o", out, directions, "4x4"});
        args.insert(args.end(), files.begin(), files.end());
        RunResult result = RunTool(folder, args);
        EXPECT_EQ(result.status, 0) << result.err;
      };
      run(dir.path(), "indexed", true);
      run(dir / "twins", "../rgba", true);
      run(dir.path(), "indexed-default", false);
      run(dir / "twins", "../default", false);
      for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const olc::Sprite expected = ReadImage(dir / "default" / file);
        ASSERT_GT(expected.width, 0);
        EXPECT_EQ(ReadImage(dir / "indexed" / file), expected);
        // Equal pixels are not enough here: the files must match byte for byte, so the indexed
        // route has to end in the same encoding as the RGBA one.
        EXPECT_EQ(ReadBytes(dir / "indexed" / file), ReadBytes(dir / "rgba" / file));
        EXPECT_EQ(ReadBytes(dir / "indexed-default" / file), ReadBytes(dir / "default" / file));
        if (std::find(options.begin(), options.end(), "--data") == options.end()) continue;
        const std::string data = fs::path(file).replace_extension(".json").string();
        // Guards the comparisons after it, which two empty reads would satisfy.
        EXPECT_NE(ReadBytes(dir / "indexed" / data), "");
        EXPECT_EQ(ReadBytes(dir / "indexed" / data), ReadBytes(dir / "rgba" / data));
        EXPECT_EQ(ReadBytes(dir / "indexed-default" / data), ReadBytes(dir / "default" / data));
      }
    }
  }
}
