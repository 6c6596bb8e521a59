/*
 * Words the dry run's lines from a sheet already read, its loss and its plan. DryRunParts gives a
 * head and a tail, DryRunDataText the piece that belongs between them, and DryRunLine joins the
 * three. The pieces carry their own leading "; ", so an empty one leaves no stray separator.
 * Fitting to the terminal waits until a line is complete, since a part alone does not show how
 * long the line will be.
 */
#include "report/dry_run_report.h"

#include "base/text_fit.h"
#include "files/quoted_name.h"
#include "sheet/block_plan.h"
#include "sheet/compact_preview.h"
#include "sheet/frame_data.h"
#include "sheet/frame_grid.h"
#include "sheet/run_config.h"
#include "sheet/strip_split.h"
#include "system/memory_budget.h"

namespace {

// The comma goes in front of an item once there is text before it: "2", "0", "6" become "2,0,6".
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

}  // namespace

// Each kind of choice adds one part, in the order blocks, frames, mirrored directions. A choice
// with none of them gives the bare size, such as "192 x 256".
std::string LayoutText(const LayoutPlan& plan, const LayoutChoice& choice) {
  std::string text = std::to_string(plan.size.x) + " x " + std::to_string(plan.size.y);
  std::vector<std::string> parts;
  if (!choice.blocks.empty()) {
    std::vector<std::string> picks;
    for (const BlockPick& pick : choice.blocks) picks.push_back(pick.text);
    parts.push_back((picks.size() == 1 ? "block " : "blocks ") + Joined(picks));
  }
  if (!choice.frames.empty()) {
    std::vector<std::string> frames;
    for (int32_t frame : choice.frames) frames.push_back(std::to_string(frame));
    parts.push_back((frames.size() == 1 ? "frame " : "frames ") + Joined(frames));
  }
  static const char* const names[] = {"north", "east", "south", "west"};
  // mirrorOf is indexed by direction in the order of names and holds the index of the source
  // direction, negative for none: mirrorOf[1] == 3 gives "east from west mirrored". Reordering
  // names would change what these indices say.
  for (size_t d = 0; d < 4; ++d)
    if (choice.mirrorOf[d] >= 0)
      parts.push_back(std::string(names[d]) + " from " + names[size_t(choice.mirrorOf[d])] + " mirrored");
  // The first part follows a colon and the later ones a semicolon.
  for (size_t k = 0; k < parts.size(); ++k) text += (k ? "; " : ": ") + parts[k];
  return text;
}

// A null layout means the sheet keeps its own size and its strips are found without planned lines.
DryRunText DryRunParts(const std::string& sheet_file, const olc::Sprite& sheet, const std::string& output,
                       const SheetLoss& loss, const std::optional<std::string>& replaced_output,
                       const PngChunks& chunks, const RunOptions& options, const LayoutPlan* layout) {
  const int32_t blocks = WholeBlocks({sheet.width, sheet.height}, options.geometry);
  DryRunText text;
  // The size of what is written, which the data of sheets of one size share.
  const olc::vi2d size = layout ? layout->size : olc::vi2d{sheet.width, sheet.height};
  // With a plan this is the size written, say 192 x 256, while the head still opens with the size
  // read, say 832 x 1344, and the blocks counted in it.
  text.width = size.x;
  text.height = size.y;
  text.head = "tessarow: dry run: " + QuotedName(sheet_file) + " -> " + QuotedName(output) + ": " +
              std::to_string(sheet.width) + " x " + std::to_string(sheet.height) + ", " + std::to_string(blocks) +
              (blocks == 1 ? " block" : " blocks");
  if (layout) text.head += "; writes " + LayoutText(*layout, options.layout);
  if (options.compactOutput)
    text.head += ", --compact: " +
                 CompactFormatPreview(sheet, chunks.profile, options.geometry, options.copyAlpha, options.keepTail);
  if (options.split) {
    // An empty list of lines makes StripsOf take the animations that the frame data names.
    const std::vector<Strip> strips =
        StripsOf(output, size, options, layout ? layout->lines : std::vector<PlannedLine>{});
    text.head +=
        "; --split into " + Plural(strips.size(), "strip", "strips") + (options.frameData ? " with their data" : "");
    // Just the first strip is named, and ", ..." stands for the rest; front() needs the check, as
    // a sheet may give no strips.
    if (!strips.empty()) text.head += ", " + QuotedName(strips.front().path) + (strips.size() > 1 ? ", ..." : "");
  }
  // Warnings go to the tail so that they come after the data text: grid misfit first, then what is
  // lost, then the replaced output.
  if (std::optional<std::string> misfit = GridMisfitText(options.geometry, sheet.width, sheet.height))
    text.tail += "; " + *misfit;
  for (const std::string& lost :
       LossTexts(loss, LinesOf({sheet.width, sheet.height}, options.geometry.axis), options.geometry.axis))
    text.tail += "; " + lost;
  if (replaced_output) text.tail += "; " + *replaced_output;
  return text;
}

std::string DryRunLine(const DryRunText& text, const std::string& data) {
  return FitColumns(text.head + data + text.tail);
}

std::string DryRunDataText(const std::string& output, const std::vector<Animation>& animations, bool partial_cell,
                           BlockAxis axis) {
  std::string text = "; --data " + QuotedName(FrameDataPath(output)) + ": " + FrameDataSummary(animations);
  // Frames lie along the blocks' lines, so the leftover is at the end of a row, or of a column
  // when blocks run across.
  if (partial_cell)
    text += axis == BlockAxis::kRows ? ", the partial frame at the end of each row left out"
                                     : ", the partial frame at the end of each column left out";
  return text;
}

std::string DryRunLargestLine(const std::string& sheet_file, uint64_t cost, uint64_t budget) {
  return FitColumns("tessarow: dry run: the largest sheet, " + QuotedName(sheet_file) + ", needs " + MiBText(cost) +
                    " (budget " + MiBText(budget) + ")");
}
