#include "cli/command_line.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "cli/help_text.h"
#include "cli/name_list.h"
#include "cli/option_table.h"
#include "cli/option_values.h"
#include "cli/sheet_list.h"
#include "cli/standard_streams.h"
#include "cli/update_check.h"
#include "files/output_folder.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "pass/example.h"
#include "sheet/run_config.h"

namespace {

// Prints `message` and the usage line on standard error; the exit status for them.
int UsageError(const std::string& message) {
  std::cerr << "tessarow: " << message << std::endl;
  std::cerr << kUsage << std::endl;
  return -1;
}

// Sets what `option` stands for in *options. An exit status when the program ends here:
// after the help or the version, or for a bad value.
std::optional<int> ApplyOption(const OptionSpec& option, const std::string& value, RunOptions* options) {
  std::string err;
  if (!option.apply(value, options, &err)) {
    std::cerr << "tessarow: " << err << std::endl;
    return -1;
  }
  switch (option.end) {
    case OptionEnd::kHelp: std::cout << HelpText() << std::flush; return 0;
    case OptionEnd::kVersion: std::cout << VersionText() << std::flush; return 0;
    case OptionEnd::kNone: break;
  }
  return std::nullopt;
}

// Applies the options among `args` as they come, as GNU tools do: an argument starting
// with "-" is an option wherever it stands, except a lone "-"; after "--" none is. Long
// options take their value as "--name=VALUE" or in the next argument; short ones may be
// grouped ("-nq") and take theirs attached ("-j4") or in the next argument. The other
// arguments go to *operands, in order. An exit status when the program ends here.
std::optional<int> ReadArguments(const std::vector<std::string>& args, RunOptions* options,
                                 std::vector<std::string>* operands) {
  auto missing = [](const std::string& shown, const OptionSpec& option) {
    return UsageError("option " + QuotedName(shown) + " needs " + option.needs);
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
      const OptionSpec* option = FindLongOption(shown.substr(2));
      if (!option) return UsageError("unknown option " + QuotedName(shown));
      std::string value;
      if (equals != std::string::npos) {
        if (!option->value) return UsageError("option " + QuotedName(shown) + " takes no value");
        value = arg.substr(equals + 1);
      } else if (option->value && i < args.size()) {
        value = args[i++];
      }
      if (option->value && value.empty()) return missing(shown, *option);
      if (std::optional<int> status = ApplyOption(*option, value, options)) return status;
      continue;
    }
    for (size_t at = 1; at < arg.size(); ++at) {
      const std::string shown = std::string("-") + arg[at];
      const OptionSpec* option = FindShortOption(arg[at]);
      if (!option) return UsageError("unknown option " + QuotedName(shown));
      std::string value;
      if (option->value) {
        if (at + 1 < arg.size()) value = arg.substr(at + 1);
        else if (i < args.size()) value = args[i++];
        if (value.empty()) return missing(shown, *option);
        at = arg.size();
      }
      if (std::optional<int> status = ApplyOption(*option, value, options)) return status;
    }
  }
  return std::nullopt;
}

// The output folder must be there before any sheet is read, so that no work is lost to it:
// one that does not exist is made, with its parents, as the folders inside it are. A dry
// run or a check makes nothing, and what only a write needs is no reason for it to fail.
bool CheckOutputDir(const std::string& dir, std::string* err) {
  FileDescriptor folder;
  std::optional<Failure> failure = OpenChosenFolder(dir, true, &folder);
  if (failure) *err = failure->reason;
  return !failure;
}

// --columns makes its blocks of frame columns, and --data and --check lay the sheet out in
// frames, so they need the frame width too.
bool CheckFrameWidth(const RunOptions& options, const std::string& size, std::string* err) {
  const bool columns = options.geometry.axis == BlockAxis::kColumns;
  const bool frames = !options.layout.frames.empty(), mirror = options.layout.mirrorOf != LayoutChoice().mirrorOf;
  if (frameWidth >= 1 || !(columns || options.frameData || options.checkGrid || frames || mirror)) return true;
  *err = "frame width in size " + QuotedName(size) + " must be at least 1 for " +
         (columns             ? "--columns"
          : options.frameData ? "--data"
          : options.checkGrid ? "--check"
          : frames            ? "--frames"
                              : "--mirror");
  return false;
}

// --stack writes one file and --split one per animation: they cannot both be had.
bool CheckSplit(const RunOptions& options, std::string* err) {
  if (!options.split || options.stackFile.empty()) return true;
  *err = "--split and --stack cannot be given together: --stack writes one file, --split one per animation";
  return false;
}

// Runs `options` in the engine application; the exit status, `all_found` telling whether
// every file argument named sheets. With --update, what was written is recorded as made by
// `recipe`.
int RunApplication(RunOptions options, bool all_found, const std::string& recipe) {
  const bool noWindow = options.noWindow, preview = options.preview, reportOnly = options.dryRun || options.checkGrid;
  const struct timespec started = FileClockNow();
  Example app(std::move(options));
  if (noWindow) app.SelectHeadlessPlatform();
  // With --preview, Start() fails before any file is read when no window can be had.
  if (preview) app.RequireWindow();
  if (app.Construct(256, 240, 4, 4, false, false, false, false) && app.Start() != olc::OK) {
    std::cerr << "tessarow: --preview needs a window, and none can be opened here"
              << (noWindow ? " (--no-window)" : " (no display)") << std::endl;
    return -1;
  }
  const PassResult& result = app.result();
  const RunOptions& run = app.options();
  // Written before a stop too: what was written is as up to date as in a whole run.
  bool recorded = true;
  if (run.update && !run.dryRun && !result.written.empty()) {
    if (std::optional<Failure> failure = RecordWritten(run, recipe, result.written, started)) {
      std::cerr << "tessarow: cannot write " << QuotedName(JoinPath(run.outputDir, kRecordName)) << ": "
                << failure->reason << std::endl;
      recorded = false;
    }
  }
  if (result.stopSignal) return 128 + result.stopSignal;
  const int status = result.anySheetFailed || !all_found || !recorded ? 1 : 0;
  return reportOnly ? FinishStandardError(status) : status;
}

// --update keeps its record in the output folder, has nothing to leave out of a check, which
// reads every sheet, and knows each sheet's own output and data file, not one file of many
// sheets nor a sheet's strips.
bool CheckUpdate(const RunOptions& options, std::string* err) {
  if (!options.update) return true;
  if (options.outputDir.empty())
    *err = "--update needs -o: its record of what is up to date is kept in the output folder";
  else if (options.checkGrid) *err = "--update cannot be used with --check, which reads every sheet";
  else if (!options.stackFile.empty())
    *err = "--update cannot be used with --stack, whose one output is of every sheet";
  else if (options.split) *err = "--update cannot be used with --split, whose strips it does not record";
  else return true;
  return false;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv) {
  // argv[0] is the program's own path, and may be missing altogether.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  RunOptions options;
  options.jobCount = std::max(std::thread::hardware_concurrency(), 1u);
  std::vector<std::string> operands;
  if (std::optional<int> status = ReadArguments(args, &options, &operands)) return *status;
  // With --files-from, the sheets may all come from the lists.
  if (operands.size() < (options.nameLists.empty() ? 3u : 2u)) {
    std::cout << "Not enough arguments!" << std::endl;
    std::cout << kUsage << std::endl;
    return -1;
  }
  std::string err;
  // The size and the direction string the wrong way round: say which way is right.
  std::string ignored;
  if (!ReadDirections(operands[0], options.outputOrder, &ignored) && ReadFrameSize(operands[0], &ignored) &&
      ReadDirections(operands[1], options.outputOrder, &ignored)) {
    std::cerr << "tessarow: direction string first, then the size: " << QuotedName(operands[1]) << " "
              << QuotedName(operands[0]) << ", not " << QuotedName(operands[0]) << " " << QuotedName(operands[1])
              << std::endl;
    return -1;
  }
  const bool writes = !options.dryRun && !options.checkGrid;
  if (!ReadDirections(operands[0], options.outputOrder, &err) || !ReadFrameSize(operands[1], &err) ||
      !CheckFrameWidth(options, operands[1], &err) || !ResolveBlockNames(&options, &err) ||
      !CheckSplit(options, &err) || !CheckUpdate(options, &err) ||
      (writes && !options.outputDir.empty() && !CheckOutputDir(options.outputDir, &err))) {
    std::cerr << "tessarow: " << err << std::endl;
    return -1;
  }
  std::vector<std::string> listed;
  for (const std::string& list : options.nameLists) {
    if (std::optional<std::string> failure = ReadNameList(list, options.nullSeparated, &listed)) {
      std::cerr << "tessarow: " << *failure << std::endl;
      return -1;
    }
  }
  const bool allFound = ListSheets({operands.begin() + 2, operands.end()}, listed, &options);
  // Under -o every output is new work, so no sheet may silently take another's place.
  if (!options.outputDir.empty() && options.stackFile.empty() && !OutputsDistinct(options.sheetJobs)) return -1;
  if (options.update && !OutputsClearOfRecord(options)) return -1;
  options.geometry = RunGeometry(options.geometry.axis);
  const std::string recipe = options.update ? OutputRecipe(options) : "";
  if (options.update) {
    const size_t count = options.sheetJobs.size();
    const size_t upToDate = LeaveOutUpToDate(ReadRecord(options.outputDir), recipe, &options);
    if (!options.quiet) std::cerr << UpToDateLine(upToDate, count, options.outputDir) << std::endl;
  }
  sheetFiles = InputsOf(options.sheetJobs);
  return RunApplication(std::move(options), allFound, recipe);
}
