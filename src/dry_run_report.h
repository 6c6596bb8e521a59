// What a dry run says about each sheet instead of writing it.
#ifndef TESSAROW_DRY_RUN_REPORT_H
#define TESSAROW_DRY_RUN_REPORT_H

#include <cstddef>
#include <string>
#include <vector>

// The line for sheets[i], which would be written to `output`:
//   tessarow: dry run: 'art\hero.png' -> 'hero.png': 832 x 1344, 5 blocks; <warning>; ...
std::string DryRunLine(size_t i, const std::string& output, const std::vector<std::string>& warnings);

#endif  // TESSAROW_DRY_RUN_REPORT_H
