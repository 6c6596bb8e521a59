#include "pass/sheet_warnings.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "pass/example.h"
#include "files/output_name.h"
#include "pass/parallel.h"
#include "cli/run_config.h"

namespace {

// The rows of a sheet this high that the pass draws from; the rest stay blank.
int32_t DrawnRows(int32_t height) { return keepTail ? height : WholeBlocks(height) * 4 * frameHeight; }

std::string Rows(int32_t from, int32_t to) {
  return from == to ? "row " + std::to_string(from) + " is"
                    : "rows " + std::to_string(from) + "-" + std::to_string(to) + " are";
}

std::optional<std::string> BlankTail(const olc::Sprite& sheet) {
  int32_t drawn = DrawnRows(sheet.height);
  if (drawn == sheet.height) return std::nullopt;
  return Rows(drawn, sheet.height - 1) +
         " not in a whole block and left blank (--keep-tail copies them)";
}

// Pixels neither fully opaque nor fully transparent, which the mask rule turns blank.
std::optional<std::string> DroppedPixels(const olc::Sprite& sheet) {
  if (copyAlpha) return std::nullopt;
  size_t end = size_t(DrawnRows(sheet.height)) * size_t(sheet.width), count = 0;
  for (size_t p = 0; p < end; ++p) count += sheet.pColData[p].a != 0 && sheet.pColData[p].a != 255;
  if (count == 0) return std::nullopt;
  return std::to_string(count) +
         (count == 1 ? " partly transparent pixel is" : " partly transparent pixels are") +
         " dropped (--copy-alpha keeps them)";
}

// The last later sheet written to the same output, which is the one that stays.
std::optional<std::string> ReplacedOutput(size_t i, const std::vector<std::string>& outputs,
                                          const std::vector<std::string>& files) {
  if (outputs[i].empty()) return std::nullopt;
  for (size_t j = outputs.size(); --j > i;)
    if (SheetLoaded(j) && files[j] == files[i] && sheetFiles[j] != sheetFiles[i])
      return "its output '" + outputs[i] + "' is also written for the later '" + sheetFiles[j] +
             "', which wins";
  return std::nullopt;
}

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> IdOf(const std::string& file) {
  struct stat info;
  if (file.empty() || stat(file.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

}  // namespace

std::vector<std::vector<std::string>> SheetWarnings(const std::vector<std::string>& outputs) {
  std::vector<std::vector<std::string>> warnings(sheets.size());
  std::vector<std::string> files(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) files[i] = SameFileKey(outputs[i]);
  ForEachIndex(sheets.size(), jobCount, [&](size_t i) {
    if (!SheetLoaded(i)) return;
    for (auto warning : {BlankTail(*sheets[i]), DroppedPixels(*sheets[i]), ReplacedOutput(i, outputs, files)})
      if (warning) warnings[i].push_back(std::move(*warning));
  });
  return warnings;
}

std::string ReplacedInputWarning(const std::vector<std::string>& outputs) {
  std::map<FileId, size_t> inputs;
  for (size_t i = sheets.size(); i-- > 0;)
    if (std::optional<FileId> id = SheetLoaded(i) ? IdOf(sheetFiles[i]) : std::nullopt) inputs[*id] = i;
  std::set<size_t> replaced;
  for (size_t i = 0; i < sheets.size(); ++i) {
    std::optional<FileId> id = SheetLoaded(i) ? IdOf(outputs[i]) : std::nullopt;
    if (id && inputs.count(*id)) replaced.insert(inputs[*id]);
  }
  if (replaced.empty()) return "";
  std::string text = replaced.size() == 1
                         ? std::string("this input file ") + (dryRun ? "would be" : "is") +
                               " replaced by a reordered sheet"
                         : "this input file and " + std::to_string(replaced.size() - 1) +
                               " more " + (dryRun ? "would be" : "are") +
                               " replaced by reordered sheets";
  return WarningLine(sheetFiles[*replaced.begin()], text + " (-o DIR keeps the inputs)");
}

std::string WarningLine(const std::string& sheet_file, const std::string& text) {
  return "tessarow: warning: '" + sheet_file + "': " + text;
}

void PrintWarnings(const std::vector<std::string>& outputs) {
  std::vector<std::vector<std::string>> warnings = SheetWarnings(outputs);
  for (size_t i = 0; i < warnings.size(); ++i)
    for (const std::string& warning : warnings[i]) std::cerr << WarningLine(sheetFiles[i], warning) << std::endl;
  std::string reminder = ReplacedInputWarning(outputs);
  if (!reminder.empty()) std::cerr << reminder << std::endl;
}

uint64_t LoadedSheetFileBytes(const std::vector<std::string>& files) {
  uint64_t total = 0;
  struct stat info;
  for (size_t i = 0; i < files.size(); ++i)
    if (SheetLoaded(i) && stat(files[i].c_str(), &info) == 0 && S_ISREG(info.st_mode)) total += uint64_t(info.st_size);
  return total;
}

std::string GrowthNotice(uint64_t input_bytes, uint64_t output_bytes) {
  if (compactOutput || input_bytes == 0 || output_bytes <= 2 * input_bytes) return "";
  char times[32];
  std::snprintf(times, sizeof times, "%.1f", double(output_bytes) / double(input_bytes));
  return std::string("tessarow: note: the outputs take ") + times +
         " times the room of the inputs (--compact writes them as small as it can)";
}
