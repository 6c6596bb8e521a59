#include "pass/example.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "codec/sheet_decode.h"
#include "codec/sheet_read.h"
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
  if (read.Start(sheetFiles[i], true) || read.Finish() || DecodeSheet(read.bytes().data(), read.bytes().size(), &sheet))
    return {};
  read.Release();
  olc::Sprite canvas(sheet.width, sheet.height);
  ReorderSheet(sheet, &canvas, runOptions.keepTail);
  return canvas;
}

bool Example::OnUserUpdate(float fElapsedTime) { return PlayPreview(*this, fElapsedTime); }

void Example::ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas, bool keep_tail) {
  SetDrawTarget(canvas);
  // No pass over the canvas only to clear it: the first copy that lands on a row clears it
  // as it draws, and rows no copy lands on are cleared at the end. Later copies to a row
  // draw over what the earlier ones left, so the pixels are those of clearing first.
  std::vector<bool> drawn(size_t(std::max(canvas->height, 0)), false);
  for (const RowCopy& copy : PlanRowCopies(sheet.height, keep_tail)) {
    const int32_t end = std::min(copy.to + copy.rows, canvas->height);
    for (int32_t row = std::max(copy.to, 0), next; row < end; row = next) {
      const bool drawn_before = drawn[row];
      for (next = row; next < end && drawn[next] == drawn_before; ++next) drawn[next] = true;
      const olc::vi2d to{0, row}, from{0, copy.from + (row - copy.to)}, size{sheet.width, next - row};
      if (drawn_before)
        DrawPartialSprite(to, &sheet, from, size);
      else
        ClearAndDrawPartialSprite(to, &sheet, from, size);
    }
  }
  for (int32_t row = 0, next; row < canvas->height; row = next) {
    next = int32_t(std::find(drawn.begin() + row, drawn.end(), !drawn[row]) - drawn.begin());
    if (!drawn[row]) ClearRect({0, row}, {canvas->width, next - row}, olc::BLANK);
  }
  SetDrawTarget(nullptr);
}
