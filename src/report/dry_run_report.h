// What a dry run says about each sheet instead of writing it.
#ifndef TESSAROW_DRY_RUN_REPORT_H
#define TESSAROW_DRY_RUN_REPORT_H

#include <cstdint>
#include <optional>
#include <string>

#include "codec/compact_png.h"
#include "olc/sprite.h"
#include "sheet/run_config.h"
#include "sheet/sheet_loss.h"

// The line for `sheet_file`, read into `sheet`, with its output, size, blocks, with --compact
// the colour type it would be written in (given its file's colour `chunks`), and warnings:
//   tessarow: dry run: 'art\hero.png' -> 'hero.png': 832 x 1344, 5 blocks; <warning>; ...
// The report is what was asked for, so -q and a standard error that is not a terminal keep
// it whole.
std::string DryRunLine(const std::string& sheet_file, const olc::Sprite& sheet, const std::string& output,
                       const SheetLoss& loss, const std::optional<std::string>& replaced_output,
                       const PngChunks& chunks, const RunOptions& options);

// The closing line: the sheet that needs the most memory, and the budget.
//   tessarow: dry run: the largest sheet, 'big.png', needs 40 MiB (budget 8000 MiB)
std::string DryRunLargestLine(const std::string& sheet_file, uint64_t cost, uint64_t budget);

#endif  // TESSAROW_DRY_RUN_REPORT_H
