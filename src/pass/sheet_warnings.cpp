/*
 * Words what a run does to its files and pixels, using the global run settings and the list
 * sheetFiles. PrintStartWarnings looks for outputs that replace each other, matched by output key,
 * and for outputs that replace inputs, matched by device and inode. CountLoss measures a single
 * sheet, and LossSummary adds such counts up and words the totals. The output names and
 * plan.outputKey are indexed like sheetFiles, so all three need an entry for each sheet. Only
 * PrintStartWarnings prints; the other functions return their text.
 */
#include "pass/sheet_warnings.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "cli/run_config.h"
#include "files/quoted_name.h"
#include "pass/example.h"

namespace {

// Compared with std::string sizes, so it counts bytes: a name with multi-byte characters wraps
// earlier than it looks.
constexpr size_t kColumns = 80;
constexpr const char* kIndent = "  ";

// The rows of a sheet this high that the pass draws from; the rest stay blank.
int32_t DrawnRows(int32_t height) { return keepTail ? height : WholeBlocks(height) * 4 * frameHeight; }

std::string Rows(int32_t from, int32_t to) {
  return from == to ? "row " + std::to_string(from) + " is"
                    : "rows " + std::to_string(from) + "-" + std::to_string(to) + " are";
}

// 2104512 as "2,104,512".
std::string Grouped(uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 2104512 gets one before index
    // 1 (six left) and one before index 4 (three left). The test for i > 0 keeps 100000 from
    // starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string Plural(uint64_t count, const std::string& one, const std::string& many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
}

using FileId = std::pair<dev_t, ino_t>;

// stat follows symbolic links, so a link and its target have the same id. An empty name or a file
// that cannot be examined has none.
std::optional<FileId> IdOf(const std::string& file) {
  struct stat info;
  if (file.empty() || stat(file.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

}  // namespace

SheetLoss CountLoss(const olc::Sprite& sheet) {
  SheetLoss loss;
  const int32_t drawn = DrawnRows(sheet.height);
  const size_t width = size_t(sheet.width);
  // Alpha 1 to 254 counts as partly transparent; 0 and 255 do not. With copyAlpha the count stays
  // 0.
  if (!copyAlpha)
    for (size_t p = 0, end = size_t(drawn) * width; p < end; ++p)
      loss.pixels += sheet.pColData[p].a != 0 && sheet.pColData[p].a != 255;
  loss.tailStart = drawn;
  for (int32_t y = drawn; y < sheet.height; ++y) {
    const olc::Pixel* row = sheet.pColData.data() + size_t(y) * width;
    for (size_t x = 0; x < width; ++x)
      if (row[x].a != 0) {
        // One visible pixel settles the row, so a row adds at most one.
        ++loss.tailRows;
        break;
      }
  }
  return loss;
}

std::vector<std::string> LossTexts(const SheetLoss& loss, int32_t height) {
  std::vector<std::string> texts;
  if (loss.tailRows > 0)
    texts.push_back(Rows(loss.tailStart, height - 1) +
                    " not in a whole block and left blank (--keep-tail copies them)");
  if (loss.pixels > 0)
    texts.push_back(Plural(loss.pixels, "partly transparent pixel is", "partly transparent pixels are") +
                    " dropped (--copy-alpha keeps them)");
  return texts;
}

std::vector<std::optional<std::string>> ReplacedOutputTexts(const std::vector<std::string>& outputs,
                                                            const WritePlan& plan) {
  std::vector<std::optional<std::string>> texts(outputs.size());
  // The last sheet written to each output, which is the one that stays. Only a sheet that
  // is there to be read will be written.
  std::map<std::string, size_t> last;
  // Going upwards, a later sheet overwrites an earlier one, which leaves the highest index for
  // each key.
  for (size_t j = 0; j < outputs.size(); ++j)
    if (!outputs[j].empty() && IdOf(sheetFiles[j])) last[plan.outputKey[j]] = j;
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].empty()) continue;
    auto winner = last.find(plan.outputKey[i]);
    // Skips an output for which no sheet can be found, and the sheet that is itself the last. When
    // a.png and b.png share an output, only a.png gets a text; when a.png is listed twice, neither
    // entry does.
    if (winner == last.end() || winner->second <= i) continue;
    // The same name again is the same sheet again: nothing is lost.
    for (size_t j = winner->second; j > i; --j)
      if (plan.outputKey[j] == plan.outputKey[i] && sheetFiles[j] != sheetFiles[i] && IdOf(sheetFiles[j])) {
        texts[i] = "its output " + QuotedName(outputs[i]) + " is also written for the later " +
                   QuotedName(sheetFiles[j]) + ", which wins";
        break;
      }
  }
  return texts;
}

std::string ReplacedInputWarning(const std::vector<std::string>& outputs) {
  std::map<FileId, size_t> inputs;
  // Counts down so that, among several names of one file, the first in the list is the one kept.
  // The decrement inside the test lets the unsigned index reach 0 without wrapping.
  for (size_t i = sheetFiles.size(); i-- > 0;)
    if (std::optional<FileId> id = IdOf(sheetFiles[i])) inputs[*id] = i;
  // An input hit by several outputs is in the set once, and the set's order makes begin() the
  // earliest input.
  std::set<size_t> replaced;
  for (size_t i = 0; i < sheetFiles.size(); ++i) {
    // A sheet that cannot be found is passed over, and an output that does not exist yet has no id
    // and so replaces nothing.
    std::optional<FileId> id = IdOf(sheetFiles[i]) ? IdOf(outputs[i]) : std::nullopt;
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
  return "tessarow: warning: " + QuotedName(sheet_file) + ": " + text;
}

// Fills each line greedily and returns the text without a final newline, which the caller adds.
std::string FitColumns(const std::string& text) {
  std::string fitted, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    // A line of 75 takes a word of 4 (75 + 1 + 4 = 80), but a word of 5 starts the next line. A
    // word wider than the limit is never cut and simply runs over.
    if (!line.empty() && line.size() + 1 + word.size() > kColumns) {
      fitted += line + "\n";
      // The indent already separates, so the first word after it gets no further space.
      line = kIndent;
    } else if (!line.empty() && line != kIndent) {
      line += ' ';
    }
    line += word;
  }
  return fitted + line;
}

// The replaced outputs come first, in sheet order, then the single reminder about inputs. Both
// look at the files on disk at the moment of the call.
void PrintStartWarnings(const std::vector<std::string>& outputs, const WritePlan& plan) {
  std::vector<std::optional<std::string>> replaced = ReplacedOutputTexts(outputs, plan);
  for (size_t i = 0; i < replaced.size(); ++i)
    if (replaced[i]) std::cerr << FitColumns(WarningLine(sheetFiles[i], *replaced[i])) << std::endl;
  std::string reminder = ReplacedInputWarning(outputs);
  if (!reminder.empty()) std::cerr << FitColumns(reminder) << std::endl;
}

// Each kind keeps two totals, the sheets affected and the amount lost, because Lines reports both.
void LossSummary::Add(const SheetLoss& loss) {
  pixelSheets_ += loss.pixels > 0;
  pixels_ += loss.pixels;
  rowSheets_ += loss.tailRows > 0;
  rows_ += uint64_t(loss.tailRows);
}

namespace {

// The hint goes on a line of its own where it does not fit beside the rest.
std::string WithHint(const std::string& line, const std::string& hint) {
  // A line of 40 and a hint of 39 make exactly 80 with the space between them and stay together;
  // one character more moves the hint down. The hint itself is not wrapped.
  if (line.size() + 1 + hint.size() <= kColumns) return line + " " + hint;
  return FitColumns(line) + "\n" + kIndent + hint;
}

}  // namespace

std::vector<std::string> LossSummary::Lines(size_t sheets) const {
  std::vector<std::string> lines;
  // Shared by both lines, and the number of sheets is used only here, for the wording.
  const std::string of = " of " + Plural(sheets, "sheet", "sheets") + " lost ";
  if (pixels_ > 0)
    lines.push_back(WithHint("tessarow: " + Grouped(pixelSheets_) + of +
                                 Plural(pixels_, "partly transparent pixel", "partly transparent pixels"),
                             "(--copy-alpha or --lossless keeps them)"));
  if (rows_ > 0)
    lines.push_back(WithHint("tessarow: " + Grouped(rowSheets_) + of +
                                 Plural(rows_, "non-blank row", "non-blank rows") + " below their last whole block",
                             "(--keep-tail or --lossless keeps them)"));
  return lines;
}

std::string GrowthNotice(uint64_t input_bytes, uint64_t output_bytes) {
  // The test for zero also keeps the division below defined. Exactly double is not reported: for
  // 1000 bytes in, 2000 out gives nothing, and 2500 gives "2.5".
  if (compactOutput || input_bytes == 0 || output_bytes <= 2 * input_bytes) return "";
  // Room enough for the largest ratio of two 64-bit counts, 20 digits with one decimal.
  char times[32];
  std::snprintf(times, sizeof times, "%.1f", double(output_bytes) / double(input_bytes));
  return std::string("tessarow: note: the outputs take ") + times +
         " times the room of the inputs (--compact writes them as small as it can)";
}
