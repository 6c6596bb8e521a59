/*
 * Builds the pass's messages from names, sizes and reasons that callers hand in; it prints nothing
 * and adds no newline. File names go through QuotedName, while a reason is inserted as it stands
 * and so must read on from the words before it. Several messages share a core: SheetError gives
 * the "cannot ..." form, LessThanOneBlock the size complaint, and HardStopLine falls back on
 * StopLine when it can. Where a line is fitted to the terminal, that is done on the whole text.
 */
#include "report/pass_messages.h"

#include <utility>

#include "base/text_fit.h"
#include "files/quoted_name.h"
#include "sheet/block_plan.h"
#include "sheet/run_config.h"
#include "system/memory_budget.h"

std::string SheetError(const std::string& what, const std::string& name, const std::string& reason) {
  return "tessarow: cannot " + what + " " + QuotedName(name) + ": " + reason;
}

std::string WriteError(const std::string& sheet_file, const std::string& output, const std::string& reason) {
  // An empty output would be quoted as nothing, so the message turns to the input sheet and says
  // why the name came out empty.
  if (output.empty())
    return "tessarow: cannot write the output of " + QuotedName(sheet_file) +
           ": its name after the last backslash is empty";
  return SheetError("write", output, reason);
}

std::string ChangedError(const std::string& output, const std::string& reason) {
  return "tessarow: " + QuotedName(output) + " " + reason + "; left as it is";
}

std::string UnsyncedError(const std::string& reason) {
  return "tessarow: cannot sync the new outputs to disk: " + reason;
}

// A fragment without subject or final stop, so that NoBlockError can put "is" before it and
// SkippedLine a colon. The axis picks both words: rows are measured by height, columns by width.
std::string LessThanOneBlock(int32_t lines, const SheetGeometry& geometry) {
  const bool rows = geometry.axis == BlockAxis::kRows;
  return std::to_string(lines) + (rows ? " pixels high" : " pixels wide") + ", less than one block of four " +
         std::to_string(FrameThickness(geometry)) + (rows ? "-pixel rows" : "-pixel columns");
}

std::string NoBlockError(const std::string& sheet_file, int32_t lines, const SheetGeometry& geometry) {
  return "tessarow: " + QuotedName(sheet_file) + " is " + LessThanOneBlock(lines, geometry) + "; not written";
}

std::string StripRefusedError(const std::string& sheet_file, const std::string& strip, const std::string& reason) {
  return FitColumns("tessarow: not writing " + QuotedName(strip) + " (a strip of " + QuotedName(sheet_file) +
                    "): " + reason + "; none of its strips is written");
}

std::string LayoutError(const std::string& sheet_file, const std::string& reason) {
  return "tessarow: " + QuotedName(sheet_file) + " " + reason + "; not written";
}

std::string SkippedLine(const std::string& sheet_file, int32_t lines, const SheetGeometry& geometry) {
  return "tessarow: skipped " + QuotedName(sheet_file) + ": " + LessThanOneBlock(lines, geometry);
}

// The summary names one sheet as an example and points to -v for the others, so its length does
// not grow with the count.
std::string SkippedSummary(size_t count, const SheetGeometry& geometry, const std::string& first) {
  const bool rows = geometry.axis == BlockAxis::kRows;
  const std::string images = count == 1 ? " image" : " images";
  return "tessarow: skipped " + std::to_string(count) + images + (rows ? " lower" : " narrower") +
         " than one block of " + std::to_string(FrameThickness(geometry)) + (rows ? "-pixel rows" : "-pixel columns") +
         ", e.g. " + QuotedName(first) + "; -v lists them";
}

namespace {

std::string Pixels(olc::vi2d size) { return std::to_string(size.x) + " x " + std::to_string(size.y) + " pixels"; }

// Spelled as the option is typed, "832x1344" without spaces, whereas Pixels writes a measured size
// as "832 x 1344 pixels".
std::string SheetSizeOption(olc::vi2d wanted) {
  return "--sheet-size " + std::to_string(wanted.x) + "x" + std::to_string(wanted.y);
}

}  // namespace

std::string OtherSizeError(const std::string& sheet_file, olc::vi2d size, olc::vi2d wanted) {
  return FitColumns("tessarow: " + QuotedName(sheet_file) + " is " + Pixels(size) + ", not the " +
                    SheetSizeOption(wanted) + "; not written");
}

std::string SkippedOtherSizeLine(const std::string& sheet_file, olc::vi2d size, olc::vi2d wanted) {
  return "tessarow: skipped " + QuotedName(sheet_file) + ": " + Pixels(size) + ", not " + SheetSizeOption(wanted);
}

std::string SkippedOtherSizeSummary(size_t count, const std::string& first, olc::vi2d wanted) {
  return "tessarow: skipped " + std::to_string(count) + (count == 1 ? " image" : " images") + " of another size than " +
         SheetSizeOption(wanted) + ", e.g. " + QuotedName(first) + "; -v lists them";
}

std::string OtherSizeCheckLine(const std::string& sheet_file, olc::vi2d size, olc::vi2d wanted) {
  return FitColumns("tessarow: check: " + QuotedName(sheet_file) + " is " + Pixels(size) + ", not " +
                    SheetSizeOption(wanted));
}

std::string WrittenLine(const std::string& sheet_file, const std::string& output) {
  return QuotedName(sheet_file) + " -> " + QuotedName(output);
}

// The names are compared as text. "./hero.png" over "hero.png" gives "cannot write over the input
// 'hero.png'"; an output spelled in another way is named as well, since the reader could not
// otherwise tell which output is meant.
std::string OutputIsInputError(const std::string& output, const std::string& input) {
  // "./hero.png" for the input "hero.png" says nothing the input's name does not.
  const bool sameName = output == input || output == "./" + input;
  return FitColumns("tessarow: cannot write " + (sameName ? "" : QuotedName(output) + " ") + "over the input " +
                    QuotedName(input) + "; give -o another folder");
}

// The message is about the data file, so data_path takes the place of the output in SheetError;
// other_data chooses between a clash of two data files and a clash with a sheet.
std::string DataClashError(const std::string& data_path, const std::string& other, bool other_data) {
  return FitColumns(SheetError("write", data_path,
                               other_data ? "it is the --data file of " + QuotedName(other) + " too"
                                          : "it is " + QuotedName(other) + ", a sheet of this run"));
}

std::string SharedNameError(const std::string& output, const std::string& name) {
  return FitColumns(SheetError("write", output,
                               "two animations of its --data file would be named " + QuotedName(name) +
                                   "; give --blocks names that no other block or tail row has"));
}

// Here the output is the subject and the data file is part of the reason, because it is the output
// that stays unwritten.
std::string DataFileError(const std::string& output, const std::string& data_path, const std::string& reason) {
  return FitColumns(SheetError("write", output, "its --data file " + QuotedName(data_path) + " " + reason));
}

std::string TooLargeError(const std::string& sheet_file, int32_t width, int32_t height, uint64_t cost,
                          uint64_t budget) {
  return SheetError("read", sheet_file,
                    "too large for the memory budget (" + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels needs " + MiBText(cost) + ", budget " + MiBText(budget) + ")");
}

// Sheet indices count from 0 and the text from 1: with count 10, from 3 gives "sheets 4-10" and
// from 9 gives "sheet 10". When from equals count nothing follows the written total, and the two
// names are not used.
std::string StopLine(const char* signal_name, size_t written, size_t count, size_t from,
                     const std::string& first_not_written, const std::string& last) {
  std::string text = "tessarow: stopped by " + std::string(signal_name) + ": " + std::to_string(written) + " of " +
                     std::to_string(count) + " sheets written";
  if (from + 1 == count)
    text += "; sheet " + std::to_string(count) + " (" + QuotedName(first_not_written) + ") was not";
  else if (from < count)
    text += "; sheets " + std::to_string(from + 1) + "-" + std::to_string(count) + " (" +
            QuotedName(first_not_written) + " to " + QuotedName(last) + ") were not";
  return FitColumns(text);
}

// not_written must be in ascending order without duplicates, as runs are found by comparing
// neighbours. names is indexed by the same sheet numbers and needs an entry for the first and the
// last of them.
std::string HardStopLine(const char* signal_name, size_t written, size_t count, const std::vector<size_t>& not_written,
                         const std::vector<std::string>& names) {
  // This must come before front() and back(), which an empty vector does not have. Passing count
  // as from makes StopLine leave out the unwritten part.
  if (not_written.empty()) return StopLine(signal_name, written, count, count, "", "");
  const size_t first = not_written.front(), last = not_written.back();
  // The sheets form one unbroken run to the end when the last is the final sheet and the span
  // equals the number of entries. For 3 to 9 of 10 that is 9 - 3 + 1 = 7 entries, and StopLine
  // says it all. For 3, 5, 7, 8, 9 the span is 7 but there are 5 entries, so ranges are needed.
  if (last == count - 1 && last - first + 1 == not_written.size())
    return StopLine(signal_name, written, count, first, names[first], names[last]);
  std::vector<std::string> ranges;
  // Each turn takes one run of consecutive numbers, from k to end, and goes on after it; k moves
  // forward by at least one, so the loop ends. Entries 3, 5, 7, 8, 9 become "4", "6" and "8-10".
  for (size_t k = 0; k < not_written.size();) {
    size_t end = k;
    while (end + 1 < not_written.size() && not_written[end + 1] == not_written[end] + 1) ++end;
    std::string range = std::to_string(not_written[k] + 1);
    if (end > k) range.append(1, '-').append(std::to_string(not_written[end] + 1));
    ranges.push_back(std::move(range));
    k = end + 1;
  }
  std::string list = ranges.front();
  // The last range is joined with "and", the ones before it with commas: "4, 6 and 8-10". A single
  // range skips the loop.
  for (size_t r = 1; r < ranges.size(); ++r) list.append(r + 1 == ranges.size() ? " and " : ", ").append(ranges[r]);
  // Singular or plural depends on the number of sheets, not of ranges: one range such as "4-5"
  // still takes "sheets" and "were".
  const bool one = not_written.size() == 1;
  std::string text = "tessarow: stopped by ";
  text.append(signal_name).append(": ").append(std::to_string(written)).append(" of ").append(std::to_string(count));
  text.append(" sheets written; ").append(one ? "sheet " : "sheets ").append(list).append(" (");
  text.append(QuotedName(names[first]));
  if (!one) text.append(" to ").append(QuotedName(names[last]));
  text.append(one ? ") was not" : ") were not");
  return FitColumns(text);
}

// The axis decides three words together: frames are measured by width and lost at the end of a
// row, or by height and lost at the end of a column.
std::string PartialFrameWarning(const std::string& first_sheet, size_t count, const SheetGeometry& geometry) {
  const bool rows = geometry.axis == BlockAxis::kRows;
  const std::string frames =
      std::to_string(FrameLength(geometry)) + (rows ? "-pixel frames wide" : "-pixel frames high");
  const std::string sheets = count == 1 ? QuotedName(first_sheet) + " is"
                                        : Grouped(count) + " sheets, the first " + QuotedName(first_sheet) + ", are";
  // The verb was chosen with the sheets above and the pronoun here follows the same count:
  // "'hero.png' is ... its", but "3 sheets, the first 'hero.png', are ... their".
  return FitColumns("tessarow: warning: " + sheets + " not a whole number of " + frames + "; " +
                    (count == 1 ? "its" : "their") + " --data leaves the partial frame at the end of each " +
                    (rows ? "row" : "column") + " out");
}
