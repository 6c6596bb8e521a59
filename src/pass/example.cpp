/*
 * Runs one pass over the sheets while the engine starts up and, when a preview is wanted, hands it
 * the sheets to show. Written sheets are shown from the pass's result; for a dry run or a split,
 * ReorderedInput makes the whole reordered sheet again from its input file.
 */
#include "pass/example.h"

#include <iostream>
#include <utility>
#include <vector>

#include "codec/sheet_decode.h"
#include "codec/sheet_read.h"
#include "pass/stack_pass.h"
#include "pass/streamed_pass.h"
#include "sheet/reorder_sheet.h"
#include "sheet/run_config.h"
#include "system/memory_limits.h"
#include "view/pass_preview.h"

Example::Example(RunOptions options) : options_(std::move(options)) { sAppName = "Example"; }

bool Example::OnUserCreate() {
  const RunOptions& options = options_;
  // MASK draws only pixels of alpha 255, while NORMAL copies every pixel with its alpha.
  SetPixelMode(options.copyAlpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
  // A grid check goes through the streamed pass even when a stack file is named.
  result_ = options.stackFile.empty() || options.checkGrid
                ? StreamedPass(*this, options, JobsForAddressSpace(options.jobCount)).Run()
                : StackPass(*this, options).Run();
  // Gives drawing back to the window, whatever canvas the pass drew on last.
  SetDrawTarget(nullptr);
  // Returning false here ends the engine before its first update.
  if (result_.stopSignal) return false;
  std::cout << "Done!" << std::endl;
  if (!options.preview) return false;
  std::vector<PreviewSheet> shown;
  // The strips of --split are shown together, as the sheet they were cut from.
  if (options.dryRun || options.split) {
    // Only the index is kept for each sheet; its file is read when the preview calls the function.
    for (size_t i : result_.checked)
      shown.push_back({options.sheetJobs[i].input, [this, i] { return ReorderedInput(i); }});
  } else {
    for (const WrittenSheet& written : result_.written) shown.push_back(WrittenPreview(written));
  }
  return preview_.Start(*this, std::move(shown), options.dryRun, options.geometry, options.outputOrder);
}

olc::Sprite Example::ReorderedInput(size_t i) {
  // Only a regular file is read again: a pipe was emptied by the pass and would never end.
  SheetRead read;
  olc::Sprite sheet;
  // Each call gives a true value on failure, and the first one stops the chain; the caller then
  // gets an empty sprite.
  if (read.Start(options_.sheetJobs[i].input, true) || read.Finish() ||
      DecodeSheet(read.bytes().data(), read.bytes().size(), &sheet))
    return {};
  // The file's bytes are not needed once decoded, so they go before the canvas is made.
  read.Release();
  if (options_.layout.Any()) {
    std::string ignored;
    // The reason for a refused layout is dropped here; the sheet just comes back empty.
    const std::optional<LayoutPlan> plan = PlanLayout({sheet.width, sheet.height}, options_, &ignored);
    if (!plan) return {};
    olc::Sprite canvas(plan->size.x, plan->size.y);
    DrawLayout(sheet, &canvas, *plan);
    return canvas;
  }
  olc::Sprite canvas(sheet.width, sheet.height);
  ReorderSheet(sheet, &canvas, options_.geometry, options_.keepTail);
  return canvas;
}

bool Example::OnUserUpdate(float fElapsedTime) { return preview_.Play(*this, fElapsedTime); }

// The leading :: reaches the free function; without it the name would find this method first.
void Example::ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas, const SheetGeometry& geometry,
                           bool keep_tail) {
  ::ReorderSheet(*this, sheet, canvas, geometry, keep_tail);
}

void Example::DrawLayout(const olc::Sprite& sheet, olc::Sprite* canvas, const LayoutPlan& plan) {
  ::DrawLayout(*this, sheet, canvas, plan);
}
