#include "pass/example.h"

#include <iostream>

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
  return options.preview && StartPreview(*this, passResult.written);
}

bool Example::OnUserUpdate(float fElapsedTime) { return PlayPreview(*this, fElapsedTime); }

void Example::ReorderSheet(const olc::Sprite& sheet, olc::Sprite* canvas, bool keep_tail) {
  SetDrawTarget(canvas);
  Clear(olc::BLANK);
  for (const RowCopy& copy : PlanRowCopies(sheet.height, keep_tail))
    DrawPartialSprite({0, copy.to}, &sheet, {0, copy.from}, {sheet.width, copy.rows});
  SetDrawTarget(nullptr);
}
