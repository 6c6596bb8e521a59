// What a run counts as its sheets finish, and the lines that end it on standard error.
#ifndef TESSAROW_RUN_REPORT_H
#define TESSAROW_RUN_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sheet/run_config.h"
#include "sheet/sheet_loss.h"

// Not locked: the pass touches it under its own lock.
class RunReport {
 public:
  // A sheet written, from an input of `input_bytes` to an output of `output_bytes`, losing
  // `loss`; `misfit`: it is not a whole number of frames wide or high.
  void AddWritten(uint64_t input_bytes, uint64_t output_bytes, const SheetLoss& loss, bool misfit);
  // With --data: what the end of the run says about the data files.
  void SetFrameWarnings(std::vector<std::string> lines) { frameWarnings_ = std::move(lines); }
  // Sheet i, found by a folder walk, was skipped: lower than a block, or `other_size` than
  // --sheet-size.
  void AddSkipped(size_t i, bool other_size);
  // A dry run read sheet i, which takes `cost` of the budget.
  void AddRead(size_t i, uint64_t cost);
  // --check found a sheet that fits the grid, or one that does not.
  void AddChecked(bool fits);

  size_t written() const { return written_; }

  // The lines that end the run of `options` (before the line of a stop, if any), in order:
  // with --check the summary, with a dry run the largest sheet against `budget`, otherwise
  // what was lost; the images skipped. `notices`: notes and warnings are wanted;
  // `stopped`: a signal ended the run.
  std::vector<std::string> EndLines(const RunOptions& options, bool notices, bool stopped, uint64_t budget);

 private:
  size_t written_ = 0;
  // Of the sheets written: their files' sizes, and their outputs'.
  uint64_t inputBytes_ = 0, outputBytes_ = 0;
  LossSummary losses_;
  // Of the sheets written, those that are not a whole number of frames wide or high.
  size_t misfitsWritten_ = 0;
  // The sheets skipped, in the order they were: lower than a block, of another size.
  std::vector<size_t> skipped_, skippedOtherSize_;
  // With a dry run: the sheet that takes the most of the budget.
  size_t largest_ = 0;
  uint64_t largestCost_ = 0;
  std::vector<std::string> frameWarnings_;
  // With --check: the sheets that fit the grid, and those that do not.
  size_t fitting_ = 0, misfits_ = 0;
};

#endif  // TESSAROW_RUN_REPORT_H
