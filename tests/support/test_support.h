// Helpers shared by the tests: temporary folders, test sheets, PNG files and runs of the binary.
#ifndef TESSAROW_TEST_SUPPORT_H
#define TESSAROW_TEST_SUPPORT_H

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "olc/sprite.h"

namespace testing_support {

// AddressSanitizer reserves terabytes of address space for itself, so a tool built with it
// cannot run under `ulimit -v` at all.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLimitsAddressSpace = false;
#else
inline constexpr bool kLimitsAddressSpace = true;
#endif

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A sheet whose every pixel differs from its neighbours: R = row, G = column, B = 7 * row +
// column, alpha 255, so that any misplaced, mixed or mirrored pixel shows.
olc::Sprite PatternSheet(int width, int height);

// The rows [from, from + count) of `sheet`, as a copy.
olc::Sprite Rows(const olc::Sprite& sheet, int from, int count);

// `sheet` mirrored about its main diagonal: pixel (x, y) goes to (y, x), so that rows
// become columns.
olc::Sprite Transposed(const olc::Sprite& sheet);

// A fully transparent image of that size.
olc::Sprite Blank(int width, int height);
// Copies `count` rows of `from` starting at `from_row` into `to` at `to_row`.
void PasteRows(olc::Sprite& to, int to_row, const olc::Sprite& from, int from_row, int count);
// A direction string that is not its own inverse (WNES sends W to slot 3 and N to slot 0;
// its inverse is ESWN), so that a tool sending the rows the wrong way cannot pass.
inline constexpr const char* kOrder = "WNES";

// What the tool makes of `in` with `directions` and frames `frame_height` high: each input
// slot of every block drawn into the output slot of its letter, in slot order, only its
// fully opaque pixels (with `copy_alpha` every pixel); everything else, and any tail below
// the last whole block, blank.
olc::Sprite Reordered(const olc::Sprite& in, const std::string& directions = kOrder, int frame_height = 4,
                      bool copy_alpha = false);

void WritePng(const fs::path& file, const olc::Sprite& sheet);

// The chunks of the PNG file `png` as (type, data), in file order.
std::vector<std::pair<std::string, std::string>> PngChunksOf(const std::string& png);
// Their types, one space apart: "IHDR PLTE IDAT IEND".
std::string PngChunkTypes(const std::string& png);
// The chunk of `type` holding `data`, with its length and CRC.
std::string PngChunk(const std::string& type, const std::string& data);
// Decodes `file` as 8-bit RGBA; a 0 x 0 sprite when it cannot be read.
olc::Sprite ReadImage(const fs::path& file);
std::string ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const std::string& bytes);
// A PNG of `width` x `height` pixels of `depth` bits, colour type `colour` (6: RGBA), whose
// one IDAT holds `rows` (filter bytes and samples, however many) deflated.
std::string PngOfRows(int width, int height, int depth, int colour, bool interlaced, const std::string& rows);

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};
// Runs the built tessarow with `args` in the folder `cwd`, with no display in its
// environment unless `display` is given. `shell_prefix`, when given, is shell code run
// before the tool (e.g. a ulimit). The environment variable TESSAROW_TEST_WRAPPER, when
// set, is a command the tool is run under (e.g. valgrind).
RunResult RunTool(const fs::path& cwd, const std::vector<std::string>& args, const std::string& display = "",
                  const std::string& shell_prefix = "");

// Like RunTool, but with standard error a terminal, as when a person runs the tool: a
// pseudo-terminal that passes "\n" through unchanged. `err` is what it received.
// `columns`: the width the terminal says it has; 0 says none.
RunResult RunToolInTerminal(const fs::path& cwd, const std::vector<std::string>& args, unsigned short columns = 0);

// All file names in `dir`, sorted, for checking that nothing else was left behind.
std::vector<std::string> ListFolder(const fs::path& dir);

}  // namespace testing_support

namespace olc {
// For tests, sprites compare by size and every pixel, and print their size and first pixels.
bool operator==(const Sprite& a, const Sprite& b);
std::ostream& operator<<(std::ostream& os, const Sprite& s);
std::ostream& operator<<(std::ostream& os, const Pixel& p);
}  // namespace olc

#endif  // TESSAROW_TEST_SUPPORT_H
