/*
 * Adds up what the workers report as sheets finish, in whatever order that happens, and turns the
 * totals into the lines that close a run. The mode picks one group of lines, with a grid check
 * going before a dry run when both are set, and the skipped images follow it. Sheets are held as
 * indexes into `sheetJobs`, where their names are looked up at the end. EndLines moves the stored
 * warnings out, so it is meant to be called once, after the last sheet was added.
 */
#include "report/run_report.h"

#include <algorithm>

#include "base/text_fit.h"
#include "report/dry_run_report.h"
#include "report/grid_check.h"
#include "report/pass_messages.h"
#include "report/sheet_warnings.h"
#include "sheet/frame_grid.h"

void RunReport::AddWritten(uint64_t input_bytes, uint64_t output_bytes, const SheetLoss& loss, bool misfit) {
  inputBytes_ += input_bytes;
  outputBytes_ += output_bytes;
  ++written_;
  losses_.Add(loss);
  if (misfit) ++misfitsWritten_;
}

void RunReport::AddSkipped(size_t i, bool other_size) { (other_size ? skippedOtherSize_ : skipped_).push_back(i); }

// Costs of 50 for sheet 7 and then 50 for sheet 2 leave sheet 2 as the largest; a later 50 for
// sheet 5 changes nothing.
void RunReport::AddRead(size_t i, uint64_t cost) {
  // Of sheets of one cost, the first is named, whichever worker read it first.
  if (cost < largestCost_ || (cost == largestCost_ && i > largest_)) return;
  largestCost_ = cost;
  largest_ = i;
}

void RunReport::AddChecked(bool fits) { ++(fits ? fitting_ : misfits_); }

std::vector<std::string> RunReport::EndLines(const RunOptions& options, bool notices, bool stopped, uint64_t budget) {
  const std::vector<SheetJob>& jobs = options.sheetJobs;
  std::vector<std::string> lines;
  // An empty string means that there is nothing to say, so the wording functions can be passed
  // straight in without a check at the call.
  auto add = [&](std::string line) {
    if (!line.empty()) lines.push_back(std::move(line));
  };
  if (options.checkGrid) {
    // The images a walk skipped are no sheets of this frame size: their own line counts them.
    if (!stopped) add(GridCheckSummary(options.geometry, fitting_, misfits_, jobs.size() - skipped_.size()));
  } else if (options.dryRun) {
    for (std::string& line : frameWarnings_) add(std::move(line));
    // While the cost is still 0, `largest_` names no sheet that was recorded, and `jobs` may even
    // be empty.
    if (largestCost_ > 0) add(DryRunLargestLine(jobs[largest_].input, largestCost_, budget));
    // -o refuses outputs that replace inputs instead.
    if (notices && options.outputDir.empty() && !options.split) add(FitColumns(ReplacedInputWarning(jobs, true)));
  } else if (!options.quiet) {
    for (std::string& line : losses_.Lines(written_, options.geometry.axis)) add(std::move(line));
    for (std::string& line : frameWarnings_) add(std::move(line));
    if (misfitsWritten_ > 0) add(GridMisfitSummary(options.geometry, misfitsWritten_));
    if (notices && !options.compactOutput) add(FitColumns(GrowthNotice(inputBytes_, outputBytes_)));
  }
  if (!skipped_.empty() && !options.quiet) {
    // Indexes arrive in finishing order; sorted, the front one is the earliest job, so the file
    // named does not depend on thread timing.
    std::sort(skipped_.begin(), skipped_.end());
    add(SkippedSummary(skipped_.size(), options.geometry, jobs[skipped_.front()].input));
  }
  if (!skippedOtherSize_.empty() && !options.quiet) {
    std::sort(skippedOtherSize_.begin(), skippedOtherSize_.end());
    add(SkippedOtherSizeSummary(skippedOtherSize_.size(), jobs[skippedOtherSize_.front()].input, options.sheetSize));
  }
  return lines;
}
