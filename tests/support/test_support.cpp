/*
 * Builds pixel sheets, encodes and parses PNG bytes, and launches the tool under test as a child
 * process, so that tests can compare its files and output with expected values. A typical path
 * makes a sheet, writes it to a temporary folder, runs the tool there and decodes the result for
 * comparison with a sheet computed here independently of the tool. Both runners collect standard
 * output through a file in a temporary folder of their own, which must be read before the runner
 * returns because the folder is deleted then. The comparison and print operators for sprites and
 * pixels let test assertions work on images directly.
 */
#include "test_support.h"

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include <libdeflate.h>

#include "codec/png_format.h"
#include "codec/sheet_save.h"
#include "stb_image.h"

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tessarow-test-XXXXXX").string();
  // mkdtemp overwrites the six trailing X characters in place, so it needs this writable string,
  // which afterwards holds the real folder name.
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// Channels wrap at 256: pixel (3, 2) is R 2, G 3, B 17, while at row 40, column 0 the blue value
// 280 is stored as 24.
olc::Sprite PatternSheet(int width, int height) {
  olc::Sprite sheet(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet.SetPixel(x, y, olc::Pixel(uint8_t(y), uint8_t(x), uint8_t(7 * y + x), 255));
  return sheet;
}

olc::Sprite Transposed(const olc::Sprite& sheet) {
  olc::Sprite out(sheet.height, sheet.width);
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) out.SetPixel(y, x, sheet.GetPixel(x, y));
  return out;
}

olc::Sprite Rows(const olc::Sprite& sheet, int from, int count) {
  olc::Sprite rows(sheet.width, count);
  for (int y = 0; y < count; ++y)
    for (int x = 0; x < sheet.width; ++x) rows.SetPixel(x, y, sheet.GetPixel(x, from + y));
  return rows;
}

olc::Sprite Blank(int width, int height) {
  olc::Sprite s(width, height);
  for (olc::Pixel& p : s.pColData) p = olc::BLANK;
  return s;
}

void PasteRows(olc::Sprite& to, int to_row, const olc::Sprite& from, int from_row, int count) {
  for (int y = 0; y < count; ++y)
    for (int x = 0; x < from.width; ++x) to.SetPixel(x, to_row + y, from.GetPixel(x, from_row + y));
}

// With WNES and frames 4 high, the first input slot is W, found at index 3 of NESW, so rows 0 to 3
// land on rows 12 to 15. With repeated letters, as in NNNN, later slots are drawn over earlier
// ones, and without copy_alpha the earlier pixels show through wherever the later ones are not
// fully opaque.
olc::Sprite Reordered(const olc::Sprite& in, const std::string& directions, int frame_height, bool copy_alpha) {
  olc::Sprite out = Blank(in.width, in.height);
  const int block_height = 4 * frame_height;
  // Integer division drops a partial block: at a block height of 16, a sheet 35 high has two
  // blocks and rows 32 to 34 are not drawn.
  for (int block = 0; block < in.height / block_height; ++block) {
    for (int c = 0; c < 4; ++c) {
      const int slot = int(std::string("NESW").find(directions.at(size_t(c))));
      for (int y = 0; y < frame_height; ++y) {
        const int from = block * block_height + c * frame_height + y;
        const int to = block * block_height + slot * frame_height + y;
        for (int x = 0; x < in.width; ++x)
          if (olc::Pixel p = in.GetPixel(x, from); copy_alpha || p.a == 255) out.SetPixel(x, to, p);
      }
    }
  }
  return out;
}

void WritePng(const fs::path& file, const olc::Sprite& sheet) {
  std::vector<unsigned char> png = EncodePng(sheet);
  WriteBytes(file, std::string(png.begin(), png.end()));
}

// Neither the signature nor any CRC is checked. A length that runs past the end gives shortened
// data, because substr clamps it, and then ends the loop.
std::vector<std::pair<std::string, std::string>> PngChunksOf(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
  for (size_t at = sizeof kPngSignature; at + kChunkFrameBytes <= png.size();) {
    const uint32_t length = ReadBigEndian(bytes + at);
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += kChunkFrameBytes + length;
  }
  return chunks;
}

std::string PngChunkTypes(const std::string& png) {
  std::string types;
  for (const auto& [type, data] : PngChunksOf(png)) types += (types.empty() ? "" : " ") + type;
  return types;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  std::vector<unsigned char> chunk;
  // The size is passed separately, so data may contain zero bytes.
  AppendChunk(&chunk, type.c_str(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return std::string(chunk.begin(), chunk.end());
}

olc::Sprite ReadImage(const fs::path& file) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
  olc::Sprite image;
  if (!data) return image;
  image.width = w;
  image.height = h;
  // The cast relies on a pixel being four bytes in R, G, B, A order, the layout stb produces when
  // asked for 4 channels.
  const auto* pixels = reinterpret_cast<const olc::Pixel*>(data);
  image.pColData.assign(pixels, pixels + size_t(w) * size_t(h));
  stbi_image_free(data);
  return image;
}

// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nothing checks that the rows fit the stated size and depth, so a test can pass too few or too
// many bytes.
std::string PngOfRows(int width, int height, int depth, int colour, bool interlaced, const std::string& rows) {
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const std::string& type, const std::string& data) {
    // A PNG chunk's CRC covers its type and data but not its length, hence the separate body.
    const std::string body = type + data;
    return be32(uint32_t(data.size())) + body + be32(uint32_t(libdeflate_crc32(0, body.data(), body.size())));
  };
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  // The buffer starts at the worst-case size and is then cut to the length actually written.
  std::string deflated(libdeflate_zlib_compress_bound(compressor, rows.size()), '\0');
  deflated.resize(libdeflate_zlib_compress(compressor, rows.data(), rows.size(), deflated.data(), deflated.size()));
  libdeflate_free_compressor(compressor);
  const std::string header =
      be32(uint32_t(width)) + be32(uint32_t(height)) + std::string{char(depth), char(colour), 0, 0, char(interlaced)};
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", deflated) + chunk("IEND", "");
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

RunResult RunTool(const fs::path& cwd, const std::vector<std::string>& args, const std::string& display,
                  const std::string& shell_prefix) {
  TempDir capture;
  std::string command = shell_prefix.empty() ? "" : shell_prefix + "; ";
  // exec replaces the shell with the tool, so limits set by the prefix still apply and the status
  // waited for is the tool's own, including death by signal.
  command += "exec ";
  // e.g. valgrind, to check every run of the tool for memory errors and leaks
  if (const char* wrapper = std::getenv("TESSAROW_TEST_WRAPPER"); wrapper && *wrapper) {
    // Left unquoted so that the shell splits a wrapper with options into words.
    command += wrapper;
    command += ' ';
  }
  command += ShellQuote(TESSAROW_BINARY);
  for (const std::string& arg : args) {
    command += ' ';
    command += ShellQuote(arg);
  }
  std::string out = (capture / "out").string(), err = (capture / "err").string();

  pid_t child = fork();
  if (child == 0) {
    unsetenv("WAYLAND_DISPLAY");
    if (display.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", display.c_str(), 1);
    // Status 126 means the child's setup failed, and 127 below that the shell could not be
    // started. _exit skips the exit handlers and buffered output inherited from the test process.
    if (chdir(cwd.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  RunResult result;
  // A tool killed by signal 11 gives 139.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.out = ReadBytes(out);
  result.err = ReadBytes(err);
  return result;
}

// Executes the binary directly, without a shell, so the wrapper variable has no effect here.
RunResult RunToolInTerminal(const fs::path& cwd, const std::vector<std::string>& args, unsigned short columns) {
  TempDir capture;
  std::string out = (capture / "out").string();
  int terminal = -1, tool_side = -1;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = columns ? 24 : 0;
  if (openpty(&terminal, &tool_side, nullptr, nullptr, &size) != 0) std::abort();
  termios settings;
  tcgetattr(tool_side, &settings);
  // With output processing on, the terminal would turn each "\n" into "\r\n".
  settings.c_oflag &= ~tcflag_t(OPOST);
  tcsetattr(tool_side, TCSANOW, &settings);

  std::vector<std::string> argv_strings{TESSAROW_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into argv_strings, which must not change from here until execv.
  for (std::string& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    close(terminal);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    if (chdir(cwd.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || dup2(tool_side, STDERR_FILENO) < 0) _exit(126);
    close(tool_side);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held this side open, the read loop would never see the end of the output.
  close(tool_side);
  RunResult result;
  char buffer[4096];
  // Once the tool has exited and its side is closed, reading fails with EIO.
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) result.err.append(buffer, size_t(n));
  close(terminal);
  int raw = 0;
  waitpid(child, &raw, 0);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.out = ReadBytes(out);
  return result;
}

std::vector<std::string> ListFolder(const fs::path& dir) {
  std::vector<std::string> names;
  // Directory order is unspecified, hence the sort. Subfolders are listed by name but not entered.
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support

namespace olc {

bool operator==(const Sprite& a, const Sprite& b) {
  return a.width == b.width && a.height == b.height && a.pColData == b.pColData;
}

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  // Without the casts, the 8-bit channels would print as characters.
  return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

std::ostream& operator<<(std::ostream& os, const Sprite& s) {
  os << "sprite " << s.width << " x " << s.height << ":";
  // Stops after eight pixels to keep failure messages short.
  for (size_t i = 0; i < s.pColData.size() && i < 8; ++i) os << " " << s.pColData[i];
  return os;
}

}  // namespace olc
