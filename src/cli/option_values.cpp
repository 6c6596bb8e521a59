/*
 * Turns the text of arguments and option values into settings. Each reader that takes `err` parses
 * into locals first; on a bad value it writes a message and returns false before storing anything,
 * so an earlier setting stays. ReadDirections and ReadFrameSize store into rowOffsets, frameWidth
 * and frameHeight, the others into the given RunOptions. Two steps depend on other options:
 * ReadDirections needs the final output order, so --to has to be read before it, and
 * ResolveBlockNames needs both --only-blocks and --blocks, which may come in either order.
 */
#include "cli/option_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "files/quoted_name.h"

namespace {

// strchr also finds the closing NUL of its string, so a NUL letter has to be ruled out first.
bool IsDirection(char letter) { return letter && std::strchr("NESW", letter); }

std::string UpperCase(std::string text) {
  // The cast matters for bytes above 127, since toupper is undefined for negative values other
  // than EOF.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Four letters of N, E, S, W, each at most `most` times.
bool IsOrder(const std::string& text, size_t most) {
  if (text.size() != 4) return false;
  // With `most` 1, four letters can only be N, E, S and W once each; with 4, repeats such as
  // "NNSW" pass too.
  for (char c : text)
    if (!IsDirection(c) || size_t(std::count(text.begin(), text.end(), c)) > most) return false;
  return true;
}

// `text` as a whole number of decimal digits only, at least 1; 0 when it is not one. Nine
// digits always fit; more would be far beyond any count or size anyway.
int32_t PositiveNumber(const std::string& text) {
  // Signs, blanks and trailing text all give 0, as "0" itself does, so callers need only test for
  // a value below 1.
  const bool valid = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  return valid ? int32_t(std::strtol(text.c_str(), nullptr, 10)) : 0;
}

// Reads `text` the way std::stoi does in base 10; nullopt when no digit is found or the
// value does not fit in 32 bits.
std::optional<int32_t> ReadDecimal(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(begin, &end, 10);
  // ERANGE catches overflow where long has 32 bits, the comparisons where it has 64.
  if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return int32_t(value);
}

// Comma-separated entries, none of them empty.
std::optional<std::vector<std::string>> SplitList(const std::string& list) {
  std::vector<std::string> items;
  for (size_t start = 0;;) {
    const size_t comma = list.find(',', start);
    items.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // An empty entry spoils the whole list, so "", "a," and "a,,b" all give nullopt.
    if (items.back().empty()) return std::nullopt;
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// Decimal digits only, at most `most`.
std::optional<int32_t> ReadCount(const std::string& text, int32_t most) {
  // Unlike PositiveNumber this accepts 0, which is why failure is nullopt here. Nine digits fit a
  // 32-bit long.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > most) return std::nullopt;
  return int32_t(value);
}

// The most frames --frames may name: a sheet far wider than any.
constexpr int32_t kMostFrames = 65536;

}  // namespace

// Works out how far each input row of a block moves to reach its output row. For "SWNE" with the
// output order NESW, S goes from row 0 to 2, W from 1 to 3, N from 2 to 0 and E from 3 to 1, so
// the offsets are 2, 2, -2, -2.
bool ReadDirections(const std::string& directions, const std::string& output_order, std::string* err) {
  std::array<int32_t, 4> offsets{};
  bool valid = directions.size() == 4;
  for (size_t c = 0; valid && c < 4; ++c) {
    size_t slot = IsDirection(directions[c]) ? output_order.find(directions[c]) : std::string::npos;
    if (slot == std::string::npos) valid = false;
    else offsets[c] = int32_t(slot) - int32_t(c);
  }
  if (!valid) {
    // The letters right but in lower case: the string to give instead.
    *err = "direction string " + QuotedName(directions) +
           (IsOrder(UpperCase(directions), 4) ? " must be in upper case: " + UpperCase(directions)
                                              : " must be four of N, E, S, W, e.g. SWNE");
    return false;
  }
  // Stored only once all four letters are known to be good.
  rowOffsets = offsets;
  return true;
}

// Keeps only the order; the offsets that follow from it are computed in ReadDirections.
bool ReadOutputOrder(const std::string& order, RunOptions* options, std::string* err) {
  if (!IsOrder(order, 1)) {
    *err = "row order " + QuotedName(order) + " for --to " +
           (IsOrder(UpperCase(order), 1) ? "must be in upper case: " + UpperCase(order)
                                         : "must hold N, E, S, W once each, e.g. SWEN");
    return false;
  }
  options->outputOrder = order;
  return true;
}

bool ReadFrameSize(const std::string& size, std::string* err) {
  size_t x = size.find('x');
  // Both stay empty when there is no 'x', so that case shares the message for unreadable numbers.
  std::optional<int32_t> width, height;
  if (x != std::string::npos) {
    width = ReadDecimal(size.substr(0, x));
    height = ReadDecimal(size.substr(x + 1));
  }
  if (!width || !height) {
    *err = "size " + QuotedName(size) + " must be WIDTHxHEIGHT in whole pixels, e.g. 64x64";
    return false;
  }
  if (*height < 1) {
    *err = "frame height in size " + QuotedName(size) + " must be at least 1";
    return false;
  }
  frameWidth = *width;
  frameHeight = *height;
  return true;
}

bool ReadJobCount(const std::string& jobs, RunOptions* options, std::string* err) {
  const int32_t count = PositiveNumber(jobs);
  if (count < 1) {
    *err = "job count " + QuotedName(jobs) + " must be a whole number of at least 1";
    return false;
  }
  options->jobCount = unsigned(count);
  return true;
}

bool ReadBlockNames(const std::string& names, RunOptions* options, std::string* err) {
  std::vector<std::string> list;
  std::vector<int32_t> counts;
  // A bad entry is only remembered here while the loop goes on, so a later name with a slash still
  // gets its own message: "walk,walk,a/b" is refused for a/b.
  bool valid = true;
  for (size_t start = 0;;) {
    const size_t comma = names.find(',', start);
    std::string item = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // NAME or NAME:COUNT
    const size_t colon = item.find(':');
    // 0 stands for no count given. It cannot be mistaken for a typed one, since "walk:0" is
    // refused below.
    int32_t count = 0;
    if (colon != std::string::npos) {
      count = PositiveNumber(item.substr(colon + 1));
      valid = valid && count > 0;
      // Cuts the count off, so that "walk:9" and "walk:8" are seen as the same name twice.
      item.resize(colon);
    }
    valid = valid && !item.empty() && std::find(list.begin(), list.end(), item) == list.end();
    // --split and --data put the names into file names, which must stay beside the sheet.
    if (item.find('/') != std::string::npos || item == "." || item == "..") {
      *err = "block name " + QuotedName(item) +
             " for --blocks cannot hold '/' or be '.' or '..': " + "block names become parts of file names";
      return false;
    }
    list.push_back(std::move(item));
    counts.push_back(count);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!valid) {
    *err = "block names " + QuotedName(names) + " for --blocks must be names separated by commas, none empty " +
           "and each given once, each with its frame count after a colon if need be, " +
           "e.g. spellcast:7,thrust:8,walk:9,slash:6,shoot:13";
    return false;
  }
  // The two lists run parallel: the count at an index belongs to the name at that index.
  options->blockNames = std::move(list);
  options->blockFrameCounts = std::move(counts);
  return true;
}

bool ReadFrameMs(const std::string& ms, RunOptions* options, std::string* err) {
  const int32_t value = PositiveNumber(ms);
  if (value < 1) {
    *err = "frame time " + QuotedName(ms) + " for --frame-ms must be a whole number of milliseconds, at least 1";
    return false;
  }
  options->frameMs = value;
  return true;
}

bool ReadSheetSize(const std::string& size, RunOptions* options, std::string* err) {
  const size_t x = size.find('x');
  // Cut at the first 'x', so in "832x1344x2" the height is "1344x2", which PositiveNumber turns
  // down.
  const int32_t width = x == std::string::npos ? 0 : PositiveNumber(size.substr(0, x));
  const int32_t height = x == std::string::npos ? 0 : PositiveNumber(size.substr(x + 1));
  if (width < 1 || height < 1) {
    *err = "sheet size " + QuotedName(size) + " for --sheet-size must be a width and a height in pixels, e.g. 832x1344";
    return false;
  }
  options->sheetSize = {width, height};
  return true;
}

bool ReadOnlyBlocks(const std::string& list, RunOptions* options, std::string* err) {
  const std::optional<std::vector<std::string>> items = SplitList(list);
  std::vector<BlockPick> picks;
  // A list that could not be split runs the loop zero times and leaves `picks` empty, the one sign
  // of failure tested below.
  for (const std::string& item : items ? *items : std::vector<std::string>{}) {
    const std::optional<int32_t> number = ReadCount(item, kMostFrames);
    const std::optional<int32_t> tail =
        item.rfind("tail", 0) == 0 ? ReadCount(item.substr(4), kMostFrames) : std::nullopt;
    // Blocks and tails count from 1; clearing the picks sends a 0 to the common message.
    if ((number && *number == 0) || (tail && *tail == 0)) {
      picks.clear();
      break;
    }
    // Numbers and tail1, ... win over names, so a block named "3" cannot be picked by name. "tail"
    // without digits counts as a name, which ResolveBlockNames looks up later.
    if (number) picks.push_back({BlockPick::Kind::kBlock, *number, item});
    else if (tail) picks.push_back({BlockPick::Kind::kTail, *tail, item});
    else picks.push_back({BlockPick::Kind::kName, -1, item});
  }
  if (picks.empty()) {
    *err = "block list " + QuotedName(list) + " for --only-blocks must be block numbers from 1, tail1, ... or " +
           "--blocks names, separated by commas, e.g. 3 or walk,tail1";
    return false;
  }
  options->layout.blocks = std::move(picks);
  return true;
}

bool ResolveBlockNames(RunOptions* options, std::string* err) {
  for (BlockPick& pick : options->layout.blocks) {
    if (pick.kind != BlockPick::Kind::kName) continue;
    const auto& names = options->blockNames;
    const auto found = std::find(names.begin(), names.end(), pick.text);
    if (found == names.end()) {
      *err = "block " + QuotedName(pick.text) + " for --only-blocks is " +
             (names.empty() ? "a name, and --blocks gives none" : "not one of the names --blocks gives");
      return false;
    }
    // An index from 0 into blockNames, whereas a kBlock pick holds the number as typed, from 1.
    // The kind stays kName and tells the two apart: with --blocks walk,slash the pick "slash" gets
    // 1.
    pick.number = int32_t(found - names.begin());
  }
  return true;
}

bool ReadFrameList(const std::string& list, RunOptions* options, std::string* err) {
  const std::optional<std::vector<std::string>> items = SplitList(list);
  std::vector<int32_t> frames;
  bool valid = items.has_value();
  for (const std::string& item : items ? *items : std::vector<std::string>{}) {
    const size_t dash = item.find('-');
    // Without a dash this takes the whole entry. "5-" and "-3" fail because one side is empty.
    const std::optional<int32_t> first = ReadCount(item.substr(0, dash), kMostFrames);
    const std::optional<int32_t> last =
        dash == std::string::npos ? first : ReadCount(item.substr(dash + 1), kMostFrames);
    // The difference is one less than the frames a range adds, hence >=: "0-65535" alone just
    // fits, "0-65536" does not. Testing before the loop keeps a huge range from being filled in.
    if (!first || !last || std::abs(*last - *first) + frames.size() >= size_t(kMostFrames)) {
      valid = false;
      break;
    }
    // Runs up or down and includes both ends: "3-1" gives 3, 2, 1, and a single number gives
    // itself once.
    for (int32_t f = *first;; f += *last >= *first ? 1 : -1) {
      frames.push_back(f);
      if (f == *last) break;
    }
  }
  if (!valid) {
    *err = "frame list " + QuotedName(list) + " for --frames must be frame numbers from 0 and ranges, " +
           "separated by commas, at most " + std::to_string(kMostFrames) + " frames, e.g. 2,0,6 or 1-8";
    return false;
  }
  options->layout.frames = std::move(frames);
  return true;
}

bool ReadMirror(const std::string& pair, RunOptions* options, std::string* err) {
  // Kept apart from the test for equal letters so that the message can tell "E=E" from a malformed
  // value.
  const bool shaped = pair.size() == 3 && pair[1] == '=' && IsDirection(pair[0]) && IsDirection(pair[2]);
  if (!shaped || pair[0] == pair[2]) {
    *err = "mirror " + QuotedName(pair) + " for --mirror must be " +
           (shaped ? std::string("two different directions") : "D=S with D and S two of N, E, S, W") +
           ", e.g. E=W: east drawn as west mirrored";
    return false;
  }
  int8_t& from = options->layout.mirrorOf[std::strchr("NESW", pair[0]) - "NESW"];
  // A negative entry means no mirror so far. A direction takes one source only, so even the same
  // pair given twice is refused.
  if (from >= 0) {
    *err = "mirror " + QuotedName(pair) + " for --mirror: " + std::string(1, pair[0]) + " is mirrored from " +
           std::string(1, "NESW"[from]) + " already";
    return false;
  }
  from = int8_t(std::strchr("NESW", pair[2]) - "NESW");
  return true;
}

bool ReadMemoryBudget(const std::string& size, RunOptions* options, std::string* err) {
  std::optional<uint64_t> bytes = ReadMemorySize(size);
  if (!bytes) {
    *err = "memory size " + QuotedName(size) + " must be a number of bytes, K, M or G, e.g. 512M";
    return false;
  }
  options->memoryBudget = *bytes;
  return true;
}

// Reads digits and then a unit in either case, in powers of 1024: "512M", "512mb" and "512MiB" all
// give 512 << 20, or 536870912.
std::optional<uint64_t> ReadMemorySize(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // At most 15 digits keep stoull from going out of range and throwing.
  if (digits == 0 || digits > 15) return std::nullopt;
  uint64_t value = std::stoull(text.substr(0, digits));
  const std::string unit = UpperCase(text.substr(digits));
  static const std::pair<const char*, int> units[] = {{"", 0}, {"B", 0}, {"K", 10}, {"M", 20}, {"G", 30}, {"T", 40}};
  for (const auto& [name, shift] : units) {
    std::string base = name;
    // Only units with a shift may add B or IB, so "BB" is no unit.
    if (unit != base && (shift == 0 || (unit != base + "B" && unit != base + "IB"))) continue;
    // Tests before shifting, so no bits are lost: for T the limit is 16777215, and "16777216T" is
    // refused.
    if (value == 0 || value > (std::numeric_limits<uint64_t>::max() >> shift)) return std::nullopt;
    return value << shift;
  }
  return std::nullopt;
}
