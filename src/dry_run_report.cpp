/*
 * Builds the line from sheets[i] and sheetFiles[i], so both lists must have an entry at i; each
 * warning follows after a semicolon, and with none the line ends at the block count.
 */
#include "dry_run_report.h"

#include "example.h"
#include "run_config.h"

std::string DryRunLine(size_t i, const std::string& output, const std::vector<std::string>& warnings) {
  const olc::Sprite& sheet = *sheets[i];
  int32_t blocks = WholeBlocks(sheet.height);
  std::string line = "tessarow: dry run: '" + sheetFiles[i] + "' -> '" + output + "': " +
                     std::to_string(sheet.width) + " x " + std::to_string(sheet.height) + ", " +
                     std::to_string(blocks) + (blocks == 1 ? " block" : " blocks");
  for (const std::string& warning : warnings) line += "; " + warning;
  return line;
}
