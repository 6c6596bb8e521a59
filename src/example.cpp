/*
 * Moves the four frame rows of each block to the places rowOffsets gives them. OnUserCreate() does
 * the work in two passes: it loads every sheet, then redraws each onto a blank canvas of its size
 * and saves that. A sheet that fails is reported and recorded in anySheetFailed, and the run goes
 * on with the next.
 */
#include "example.h"

#include <iostream>
#include <new>

#include "output_name.h"
#include "run_config.h"
#include "sheet_codec.h"

namespace {

void ReportSheetError(const std::string& what, const std::string& name) {
  std::cerr << "tessarow: cannot " << what << " '" << name << "': " << LastSheetFileError()
            << std::endl;
  anySheetFailed = true;
}

}  // namespace

Example::Example() { sAppName = "Example"; }

bool Example::OnUserCreate() {
  // Every sheet is read before the first is written, since an output may replace a later input.
  for (const std::string& file : sheetFiles) {
    auto sheet = std::make_unique<olc::Sprite>();
    if (sheet->LoadFromFile(file) != olc::OK) ReportSheetError("read", file);
    // Kept even after a failed read, so that sheets[i] still belongs to sheetFiles[i].
    sheets.push_back(std::move(sheet));
  }

  SetPixelMode(olc::Pixel::MASK);
  for (size_t i = 0; i < sheets.size(); ++i) {
    olc::Sprite* sheet = sheets[i].get();
    // An empty sheet is one whose file could not be read, already reported.
    if (sheet->width == 0 || sheet->height == 0) continue;

    std::unique_ptr<olc::Sprite> canvas;
    try {
      canvas = std::make_unique<olc::Sprite>(sheet->width, sheet->height);
    } catch (const std::bad_alloc&) {
      SetSheetFileError("not enough memory for the reordered sheet");
      ReportSheetError("reorder", sheetFiles[i]);
      continue;
    }
    SetDrawTarget(canvas.get());
    Clear(olc::BLANK);
    // Rows short of a whole block are not drawn: height 1344 with frames of 64 gives 21 / 4 = 5
    // blocks, and the last 64 pixel rows stay blank.
    int32_t blocks = sheet->height / frameHeight / 4;
    for (int32_t b = 0; b < blocks; ++b) {
      int32_t base = b * frameHeight * 4;
      for (int32_t c = 0; c < 4; ++c) {
        int32_t sourceRow = c * frameHeight + base;
        // With offset 2 and frame height 64, the first row of block 1 goes from y 256 to 384.
        int32_t destinationRow = rowOffsets[c] * frameHeight + sourceRow;
        DrawPartialSprite({0, destinationRow}, sheet, {0, sourceRow}, {sheet->width, frameHeight});
      }
    }
    std::string output = OutputName(sheetFiles[i]);
    if (canvas->SaveToFile(output) != olc::OK) ReportSheetError("write", output);
  }
  // The last canvas is already freed here, so the engine must not keep it as its target.
  SetDrawTarget(nullptr);

  std::cout << "Done!" << std::endl;
  return false;
}

bool Example::OnUserUpdate(float) { return true; }
