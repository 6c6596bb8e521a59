#include "report/dry_run_report.h"

#include "files/quoted_name.h"
#include "sheet/block_plan.h"
#include "sheet/compact_preview.h"
#include "sheet/frame_data.h"
#include "sheet/frame_grid.h"
#include "system/memory_budget.h"
#include "base/text_fit.h"

DryRunText DryRunParts(const std::string& sheet_file, const olc::Sprite& sheet, const std::string& output, const SheetLoss& loss,
                       const std::optional<std::string>& replaced_output, const PngChunks& chunks,
                       const RunOptions& options) {
  const int32_t blocks = WholeBlocks({sheet.width, sheet.height}, options.geometry);
  DryRunText text;
  text.width = sheet.width;
  text.height = sheet.height;
  text.head = "tessarow: dry run: " + QuotedName(sheet_file) + " -> " + QuotedName(output) + ": " +
              std::to_string(sheet.width) + " x " + std::to_string(sheet.height) + ", " + std::to_string(blocks) +
              (blocks == 1 ? " block" : " blocks");
  if (options.compactOutput)
    text.head += ", --compact: " + CompactFormatPreview(sheet, chunks.profile, options.geometry, options.copyAlpha,
                                                        options.keepTail);
  if (std::optional<std::string> misfit = GridMisfitText(options.geometry, sheet.width, sheet.height)) text.tail += "; " + *misfit;
  for (const std::string& lost : LossTexts(loss, LinesOf({sheet.width, sheet.height}, options.geometry.axis), options.geometry.axis))
    text.tail += "; " + lost;
  if (replaced_output) text.tail += "; " + *replaced_output;
  return text;
}

std::string DryRunLine(const DryRunText& text, const std::string& data) { return FitColumns(text.head + data + text.tail); }

std::string DryRunDataText(const std::string& output, const std::vector<Animation>& animations, bool partial_cell,
                           BlockAxis axis) {
  std::string text = "; --data " + QuotedName(FrameDataPath(output)) + ": " + FrameDataSummary(animations);
  if (partial_cell)
    text += axis == BlockAxis::kRows ? ", the partial frame at the end of each row left out"
                                     : ", the partial frame at the end of each column left out";
  return text;
}

std::string DryRunLargestLine(const std::string& sheet_file, uint64_t cost, uint64_t budget) {
  return FitColumns("tessarow: dry run: the largest sheet, " + QuotedName(sheet_file) + ", needs " +
                    MiBText(cost) + " (budget " + MiBText(budget) + ")");
}
