/*
 * Builds one line of text for each loaded sheet and prints it on standard error, then a reminder
 * about replaced inputs when notices are wanted. Outputs and warnings are matched to the shared
 * list of sheets by index, so they must run parallel to it.
 */
#include "pass/dry_run_report.h"

#include <iostream>

#include "codec/png_chunks.h"
#include "pass/compact_preview.h"
#include "pass/example.h"
#include "pass/progress_line.h"
#include "cli/run_config.h"
#include "pass/sheet_warnings.h"

void PrintDryRunReport(const std::vector<std::string>& outputs) {
  std::vector<std::vector<std::string>> warnings = SheetWarnings(outputs);
  for (size_t i = 0; i < sheets.size(); ++i) {
    // Skipped in place, so that outputs[i] and warnings[i] still belong to sheets[i].
    if (!SheetLoaded(i)) continue;  // its error is already printed
    const olc::Sprite& sheet = *sheets[i];
    int32_t blocks = WholeBlocks(sheet.height);
    std::string line = "tessarow: dry run: '" + sheetFiles[i] + "' -> '" + outputs[i] + "': " +
                       std::to_string(sheet.width) + " x " + std::to_string(sheet.height) + ", " +
                       std::to_string(blocks) + (blocks == 1 ? " block" : " blocks");
    // Nothing is written in a dry run, so what was kept of the file for writing goes now.
    if (compactOutput)
      line += ", --compact: " + CompactFormatPreview(sheet, TakeColourChunks(&sheet).profile);
    for (const std::string& warning : warnings[i]) line += "; " + warning;
    std::cerr << line << std::endl;
  }
  // Empty both when notices are not wanted and when there is nothing to say, so no blank line is
  // printed.
  std::string reminder = NoticesWanted() ? ReplacedInputWarning(outputs) : "";
  if (!reminder.empty()) std::cerr << reminder << std::endl;
}
