#include "cli/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#include "pass/example.h"
#include "pass/memory_budget.h"
#include "cli/help_text.h"
#include "cli/run_config.h"
#include "cli/sheet_list.h"
#include "files/quoted_name.h"
#include "files/system_reason.h"

namespace {

bool IsDirection(char letter) { return letter && std::strchr("NESW", letter); }

// Reads `text` the way std::stoi does in base 10; nullopt when no digit is found or the
// value does not fit in 32 bits.
std::optional<int32_t> ReadDecimal(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    return std::nullopt;
  return int32_t(value);
}

// An option. `value` names what follows it, for messages; null for a switch.
struct Option {
  char letter;  // 0 when there is only the long form
  const char* name;
  const char* value;
};

constexpr Option kOptions[] = {
    {'o', "output-dir", "a folder"}, {'r', "recursive", nullptr}, {0, "to", "a row order"},
    {'n', "dry-run", nullptr},       {'j', "jobs", "a number"},   {0, "copy-alpha", nullptr},
    {0, "keep-tail", nullptr},       {0, "no-window", nullptr},   {'q', "quiet", nullptr},
    {'h', "help", nullptr},          {0, "version", nullptr},
    {0, "compact", nullptr},
    {0, "memory", "a size"},
    {0, "lossless", nullptr},
    {0, "preview", nullptr},
};

const Option* FindLongOption(const std::string& name) {
  for (const Option& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

const Option* FindShortOption(char letter) {
  for (const Option& option : kOptions)
    if (option.letter && letter == option.letter) return &option;
  return nullptr;
}

// Prints `message` and the usage line on standard error; the exit status for them.
int UsageError(const std::string& message) {
  std::cerr << "tessarow: " << message << std::endl;
  std::cerr << kUsage << std::endl;
  return -1;
}

// Sets what `option` stands for. An exit status when the program ends here: after the help
// or the version, or for a bad value.
std::optional<int> ApplyOption(const Option& option, const std::string& value) {
  const std::string name = option.name;
  std::string err;
  if (name == "output-dir") outputDir = value;
  else if (name == "recursive") recursive = true;
  else if (name == "to" && !ReadOutputOrder(value, &err)) {
    std::cerr << "tessarow: " << err << std::endl;
    return -1;
  } else if (name == "dry-run") dryRun = true;
  else if (name == "jobs" && !ReadJobCount(value, &err)) {
    std::cerr << "tessarow: " << err << std::endl;
    return -1;
  } else if (name == "copy-alpha") copyAlpha = true;
  else if (name == "keep-tail") keepTail = true;
  else if (name == "lossless") copyAlpha = keepTail = true;
  else if (name == "memory" && !ReadMemoryBudget(value, &err)) {
    std::cerr << "tessarow: " << err << std::endl;
    return -1;
  }
  else if (name == "no-window") noWindow = true;
  else if (name == "preview") preview = true;
  else if (name == "quiet") quiet = true;
  else if (name == "compact") compactOutput = true;
  else if (name == "help") {
    std::cout << kHelp << std::flush;
    return 0;
  } else if (name == "version") {
    std::cout << kVersion << std::endl;
    return 0;
  }
  return std::nullopt;
}

// Applies the options among `args` as they come, as GNU tools do: an argument starting
// with "-" is an option wherever it stands, except a lone "-"; after "--" none is. Long
// options take their value as "--name=VALUE" or in the next argument; short ones may be
// grouped ("-nq") and take theirs attached ("-j4") or in the next argument. The other
// arguments go to *operands, in order. An exit status when the program ends here.
std::optional<int> ReadArguments(const std::vector<std::string>& args, std::vector<std::string>* operands) {
  auto missing = [](const std::string& shown, const Option& option) {
    return UsageError("option " + QuotedName(shown) + " needs " + option.value);
  };
  for (size_t i = 0; i < args.size();) {
    const std::string& arg = args[i++];
    if (arg == "--") {
      operands->insert(operands->end(), args.begin() + std::ptrdiff_t(i), args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      operands->push_back(arg);
      continue;
    }
    if (arg[1] == '-') {
      size_t equals = arg.find('=');
      const std::string shown = arg.substr(0, equals);
      const Option* option = FindLongOption(shown.substr(2));
      if (!option) return UsageError("unknown option " + QuotedName(shown));
      std::string value;
      if (equals != std::string::npos) {
        if (!option->value) return UsageError("option " + QuotedName(shown) + " takes no value");
        value = arg.substr(equals + 1);
      } else if (option->value && i < args.size()) {
        value = args[i++];
      }
      if (option->value && value.empty()) return missing(shown, *option);
      if (std::optional<int> status = ApplyOption(*option, value)) return status;
      continue;
    }
    for (size_t at = 1; at < arg.size(); ++at) {
      const std::string shown = std::string("-") + arg[at];
      const Option* option = FindShortOption(arg[at]);
      if (!option) return UsageError("unknown option " + QuotedName(shown));
      std::string value;
      if (option->value) {
        if (at + 1 < arg.size()) value = arg.substr(at + 1);
        else if (i < args.size()) value = args[i++];
        if (value.empty()) return missing(shown, *option);
        at = arg.size();
      }
      if (std::optional<int> status = ApplyOption(*option, value)) return status;
    }
  }
  return std::nullopt;
}

// The output folder must be there before any sheet is read, so that no work is lost to it.
bool CheckOutputDir(const std::string& dir, std::string* err) {
  struct stat info;
  std::string reason;
  if (stat(dir.c_str(), &info) != 0) reason = errno == ENOENT ? "no such folder" : SystemReason(errno);
  else if (!S_ISDIR(info.st_mode)) reason = "not a folder";
  else return true;
  *err = "cannot use output folder " + QuotedName(dir) + ": " + reason;
  return false;
}

}  // namespace

bool ReadDirections(const std::string& directions, std::string* err) {
  std::array<int32_t, 4> offsets{};
  bool valid = directions.size() == 4;
  for (size_t c = 0; valid && c < 4; ++c) {
    size_t slot = IsDirection(directions[c]) ? outputOrder.find(directions[c]) : std::string::npos;
    if (slot == std::string::npos) valid = false;
    else offsets[c] = int32_t(slot) - int32_t(c);
  }
  if (!valid) {
    *err = "direction string " + QuotedName(directions) +
           " must be four of the letters N, E, S, W in upper case, e.g. SWNE";
    return false;
  }
  rowOffsets = offsets;
  return true;
}

bool ReadOutputOrder(const std::string& order, std::string* err) {
  bool valid = order.size() == 4;
  for (size_t c = 0; valid && c < 4; ++c)
    valid = IsDirection(order[c]) && order.find(order[c]) == c;
  if (!valid) {
    *err = "row order " + QuotedName(order) + " for --to must hold each of the letters N, E, S, W once, " +
           "in upper case, e.g. SWEN";
    return false;
  }
  outputOrder = order;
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

bool ReadJobCount(const std::string& jobs, std::string* err) {
  // Nine digits always fit; more would be far beyond any machine anyway.
  bool valid = !jobs.empty() && jobs.size() <= 9 &&
               jobs.find_first_not_of("0123456789") == std::string::npos;
  unsigned long count = valid ? std::strtoul(jobs.c_str(), nullptr, 10) : 0;
  if (count < 1) {
    *err = "job count " + QuotedName(jobs) + " must be a whole number of at least 1";
    return false;
  }
  jobCount = unsigned(count);
  return true;
}

bool ReadMemoryBudget(const std::string& size, std::string* err) {
  std::optional<uint64_t> bytes = ReadMemorySize(size);
  if (!bytes) {
    *err = "memory size " + QuotedName(size) + " must be a whole number of bytes, or of K, M or G, e.g. 512M";
    return false;
  }
  memoryBudget = *bytes;
  return true;
}

int RunCommandLine(int argc, const char* const* argv) {
  // argv[0] is the program's own path, and may be missing altogether.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  std::vector<std::string> operands;
  if (std::optional<int> status = ReadArguments(args, &operands)) return *status;
  if (operands.size() < 3) {
    std::cout << "Not enough arguments!" << std::endl;
    std::cout << kUsage << std::endl;
    return -1;
  }
  std::string err;
  if (!ReadDirections(operands[0], &err) || !ReadFrameSize(operands[1], &err) ||
      (!outputDir.empty() && !CheckOutputDir(outputDir, &err))) {
    std::cerr << "tessarow: " << err << std::endl;
    return -1;
  }
  ListSheets({operands.begin() + 2, operands.end()});
  // Under -o every output is new work, so no sheet may silently take another's place.
  if (!outputDir.empty() && !OutputsDistinct()) return -1;

  Example app;
  if (noWindow) app.SelectHeadlessPlatform();
  // With --preview, Start() fails before any file is read when no window can be had.
  if (preview) app.RequireWindow();
  if (app.Construct(256, 240, 4, 4, false, false, false, false) && app.Start() != olc::OK) {
    std::cerr << "tessarow: --preview needs a window, and none can be opened here"
              << (noWindow ? " (--no-window)" : " (no display)") << std::endl;
    return -1;
  }
  if (stopSignal) return 128 + stopSignal;
  return anySheetFailed ? 1 : 0;
}
