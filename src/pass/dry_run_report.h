// What a dry run says about each sheet instead of writing it.
#ifndef TESSAROW_DRY_RUN_REPORT_H
#define TESSAROW_DRY_RUN_REPORT_H

#include <string>
#include <vector>

// Prints one line on standard error for every sheet that was loaded, in command-line order,
// with its output (`outputs[i]` for sheets[i]), size, blocks and warnings:
//   tessarow: dry run: 'art\hero.png' -> 'hero.png': 832 x 1344, 5 blocks; <warning>; ...
// The report is what was asked for, so -q and a standard error that is not a terminal keep
// it whole; they only take away the reminder that inputs would be replaced.
void PrintDryRunReport(const std::vector<std::string>& outputs);

#endif  // TESSAROW_DRY_RUN_REPORT_H
