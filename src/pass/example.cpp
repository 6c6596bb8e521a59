#include "pass/example.h"

#include <iostream>
#include <vector>

#include "codec/sheet_codec.h"

#include "pass/memory_limits.h"
#include "pass/pass_preview.h"
#include "pass/row_plan.h"
#include "pass/run_config.h"
#include "pass/streamed_pass.h"

Example::Example() { sAppName = "Example"; }

bool Example::OnUserCreate() {
  const RunOptions& options = runOptions;
  SetPixelMode(options.copyAlpha ? olc::Pixel::NORMAL : olc::Pixel::MASK);
  passResult = StreamedPass(*this, options, JobsForAddressSpace(options.jobCount)).Run();
  SetDrawTarget(nullptr);
  if (passResult.stopSignal) return false;
  std::cout << "Done!" << std::endl;
  if (!options.preview) return false;
  std::vector<PreviewSheet> shown;
  if (options.dryRun) {
    for (size_t i : passResult.checked) shown.push_back({sheetFiles[i], [this, i] { return ReorderedInput(i); }});
  } else {
    for (const WrittenSheet& written : passResult.written) shown.push_back(WrittenPreview(written));
  }
  return StartPreview(*this, std::move(shown), options.dryRun);
}

olc::Sprite Example::ReorderedInput(size_t i) {
  // Only a regular file is read again: a pipe was emptied by the pass and would never end.
  SheetRead read;
  olc::Sprite sheet;
  if (read.Start(sheetFiles[i], true) != olc::OK || read.Finish() != olc::OK ||
      DecodeSheet(read.bytes().data(), read.bytes().size(), &sheet) != olc::OK)
    return {};
  read.Release();
  olc::Sprite canvas(sheet.width, sheet.height);
  ReorderSheet(sheet, &canvas, runOptions.keepTail);
  return canvas;
}

bool Example::OnUserUpdate(float fElapsedTime) { return PlayPreview(*this, fElapsedTime); }

void Example::ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas, bool keep_tail) {
  SetDrawTarget(canvas);
  Clear(olc::BLANK);
  for (const RowCopy& copy : PlanRowCopies(sheet.height, keep_tail))
    DrawPartialSprite({0, copy.to}, &sheet, {0, copy.from}, {sheet.width, copy.rows});
  SetDrawTarget(nullptr);
}
