// What a run does to sheets that their user may not expect, worded as warnings: what the
// output names do, worked out before anything is written, and what each sheet loses, counted
// as it streams through the pass and summed up at the end.
#ifndef TESSAROW_SHEET_WARNINGS_H
#define TESSAROW_SHEET_WARNINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "olc/sprite.h"
#include "pass/write_plan.h"

// What the pass leaves out of one sheet's output: partly transparent pixels that the mask
// rule makes blank, and rows below the last whole block that are not blank but are left so.
struct SheetLoss {
  uint64_t pixels = 0;
  int32_t tailStart = 0;  // the first row left blank; the sheet's height when none is
  int32_t tailRows = 0;   // how many rows from there on hold a visible pixel
};
SheetLoss CountLoss(const olc::Sprite& sheet);

// The loss of one sheet as texts without the sheet's name, each saying what avoids it.
std::vector<std::string> LossTexts(const SheetLoss& loss, int32_t height);

// For each sheet, when the output of a later sheet replaces its output, the text saying
// so; `outputs[i]` is where sheet i is written.
std::vector<std::optional<std::string>> ReplacedOutputTexts(const std::vector<std::string>& outputs,
                                                            const WritePlan& plan);

// The reminder, once per run, that outputs replace input files, naming the first of them;
// empty when none does. Compares the files themselves, so that two names of one file count
// as the same.
std::string ReplacedInputWarning(const std::vector<std::string>& outputs);

// "tessarow: warning: 'hero.png': " and the text.
std::string WarningLine(const std::string& sheet_file, const std::string& text);

// The note that the outputs of a run take more than twice the room of their inputs (both
// in bytes), naming --compact; empty when they take less or were written with --compact.
std::string GrowthNotice(uint64_t input_bytes, uint64_t output_bytes);

// `text` broken at spaces into lines of at most 80 columns, the later ones indented.
std::string FitColumns(const std::string& text);

// The warnings that can be given before anything is written, on standard error: outputs
// that later outputs replace, and the reminder that inputs are replaced.
void PrintStartWarnings(const std::vector<std::string>& outputs, const WritePlan& plan);

// The losses of a whole run, one line per kind.
class LossSummary {
 public:
  void Add(const SheetLoss& loss);
  // "tessarow: 64 of 100 sheets lost 2,104,512 partly transparent pixels (--copy-alpha or
  // --lossless keeps them)", fitted to 80 columns, and the same for rows; `sheets` is how
  // many sheets were written.
  std::vector<std::string> Lines(size_t sheets) const;

 private:
  size_t pixelSheets_ = 0, rowSheets_ = 0;
  uint64_t pixels_ = 0, rows_ = 0;
};

#endif  // TESSAROW_SHEET_WARNINGS_H
