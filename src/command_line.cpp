/*
 * Turns the arguments into the run configuration and runs the engine application on it.
 * RunCommandLine() checks the argument count, then the directions, then the frame size, and
 * returns -1 at the first that fails. The readers set the shared globals only once their text has
 * passed, and all are set before the application starts, since its on-create hook reads them.
 */
#include "command_line.h"

#include <cerrno>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "example.h"
#include "run_config.h"

namespace {

constexpr const char* kUsage = "Tessarow <NESW> <WxH> [filenames...]";
constexpr const char* kDirectionLetters = "NESW";

// Reads `text` the way std::stoi does in base 10; nullopt when no digit is found or the
// value does not fit in 32 bits.
std::optional<int32_t> ReadDecimal(const std::string& text) {
  // Text after the digits is ignored, so "64px" gives 64.
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol leaves errno alone on success, so a stale ERANGE would reject a good number.
  errno = 0;
  long value = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    return std::nullopt;
  return int32_t(value);
}

}  // namespace

bool ReadDirections(const std::string& directions, std::string* err) {
  std::array<int32_t, 4> offsets{};
  bool valid = directions.size() == 4;
  for (size_t c = 0; valid && c < 4; ++c) {
    // strchr also finds the terminating zero, so a null byte would otherwise pass as a letter with
    // index 4.
    const char* letter = directions[c] ? std::strchr(kDirectionLetters, directions[c]) : nullptr;
    if (!letter) valid = false;
    else offsets[c] = int32_t(letter - kDirectionLetters) - int32_t(c);
  }
  if (!valid) {
    *err = "direction string '" + directions +
           "' must be four of the letters N, E, S, W in upper case, e.g. SWNE";
    return false;
  }
  // For SWNE the letter indices 2, 3, 0, 1 less the positions 0, 1, 2, 3 give the offsets 2, 2,
  // -2, -2.
  rowOffsets = offsets;
  return true;
}

bool ReadFrameSize(const std::string& size, std::string* err) {
  size_t x = size.find('x');
  std::optional<int32_t> width, height;
  if (x != std::string::npos) {
    width = ReadDecimal(size.substr(0, x));
    height = ReadDecimal(size.substr(x + 1));
  }
  if (!width || !height) {
    *err = "size '" + size + "' must be WIDTHxHEIGHT in whole pixels, e.g. 64x64";
    return false;
  }
  // OnUserCreate() divides by the height, so zero must not get through.
  if (*height < 1) {
    *err = "frame height in size '" + size + "' must be at least 1";
    return false;
  }
  frameWidth = *width;
  frameHeight = *height;
  return true;
}

int RunCommandLine(int argc, const char* const* argv) {
  if (argc < 4) {
    std::cout << "Not enough arguments!" << std::endl;
    std::cout << kUsage << std::endl;
    return -1;
  }
  std::string err;
  if (!ReadDirections(argv[1], &err) || !ReadFrameSize(argv[2], &err)) {
    std::cerr << "tessarow: " << err << std::endl;
    return -1;
  }
  sheetFiles.assign(argv + 3, argv + argc);

  Example app;
  if (app.Construct(256, 240, 4, 4, false, false, false, false)) app.Start();
  return anySheetFailed ? 1 : 0;
}
