// What a dry run says about each sheet instead of writing it.
#ifndef TESSAROW_DRY_RUN_REPORT_H
#define TESSAROW_DRY_RUN_REPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/compact_png.h"
#include "olc/sprite.h"
#include "sheet/frame_data.h"
#include "sheet/layout_plan.h"
#include "sheet/run_config.h"
#include "sheet/sheet_loss.h"

// The line for `sheet_file`, read into `sheet`, with its output, size, blocks, with --compact
// the colour type it would be written in (given its file's colour `chunks`), and warnings:
//   tessarow: dry run: 'art\hero.png' -> 'hero.png': 832 x 1344, 5 blocks; <warning>; ...
// made in two parts, around the place of what --data would write, which can be said only
// once every sheet of its size is read. The report is what was asked for, so -q and a
// standard error that is not a terminal keep it whole.
struct DryRunText {
  std::string head, tail;
  int32_t width = 0, height = 0;
};
// With a layout choice, `layout` is the sheet's plan, and the line says what it writes:
//   ... 832 x 1344, 5 blocks; writes 192 x 256: block walk; frames 2,0,6; east from west mirrored
DryRunText DryRunParts(const std::string& sheet_file, const olc::Sprite& sheet, const std::string& output,
                       const SheetLoss& loss, const std::optional<std::string>& replaced_output,
                       const PngChunks& chunks, const RunOptions& options, const LayoutPlan* layout = nullptr);
// The whole line, `data` (from DryRunDataText, or empty) in its place.
std::string DryRunLine(const DryRunText& text, const std::string& data);
// "; --data 'hero.json': 20 animations, 172 frames"
std::string DryRunDataText(const std::string& output, const std::vector<Animation>& animations, bool partial_cell,
                           BlockAxis axis);

// What a layout choice writes: "192 x 256: block walk; frames 2,0,6; east from west mirrored".
std::string LayoutText(const LayoutPlan& plan, const LayoutChoice& choice);

// The closing line: the sheet that needs the most memory, and the budget.
//   tessarow: dry run: the largest sheet, 'big.png', needs 40 MiB (budget 8000 MiB)
std::string DryRunLargestLine(const std::string& sheet_file, uint64_t cost, uint64_t budget);

#endif  // TESSAROW_DRY_RUN_REPORT_H
