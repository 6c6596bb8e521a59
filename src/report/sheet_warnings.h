// What a run does to files that their user may not expect, worded as warnings: outputs that
// replace other outputs or inputs, worked out before anything is written, and outputs that
// grew.
#ifndef TESSAROW_SHEET_WARNINGS_H
#define TESSAROW_SHEET_WARNINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/write_plan.h"
#include "sheet/sheet_job.h"

// For each sheet, when the output of a later sheet replaces its output, the text saying
// so; `jobs[i]` is sheet i.
std::vector<std::optional<std::string>> ReplacedOutputTexts(const std::vector<SheetJob>& jobs, const WritePlan& plan);

// The line said as sheet i's output replaces a file that was there before the run and that
// no input names (WritePlan::replacesStranger), so that nobody's file goes unseen:
//   tessarow: warning: replaced 'hero.png', which is not one of the inputs
// Only where outputs replace inputs: under -o the folder is the outputs' own.
std::string StrangerReplacedLine(const std::string& output);

// The same for --split's strips that replace files already there (`replaced`, not empty),
// said once per sheet; `replaced_word`: "replaced " or, in a dry run, "replaces ".
std::string StrangerStripsText(const std::vector<std::string>& replaced, const char* replaced_word);

// What the dry-run line of each sheet says its output replaces: the output of a later sheet
// (ReplacedOutputTexts) and, `in_place`, someone else's file.
std::vector<std::optional<std::string>> DryRunReplacedTexts(const std::vector<SheetJob>& jobs, const WritePlan& plan,
                                                            bool in_place);

// The reminder, once per run, that outputs replace input files, naming the first of them;
// empty when none does. Compares the files themselves, so that two names of one file count
// as the same.
std::string ReplacedInputWarning(const std::vector<SheetJob>& jobs, bool dry_run);

// "tessarow: warning: 'hero.png': " and the text.
std::string WarningLine(const std::string& sheet_file, const std::string& text);

// The note that the outputs of a run take more than twice the room of their inputs (both
// in bytes), naming --compact; empty when they take less. Not for a --compact run, whose
// outputs are as small as they can be.
std::string GrowthNotice(uint64_t input_bytes, uint64_t output_bytes);

// The warnings that can be given before anything is written, on standard error: outputs
// that later outputs replace, and, `in_place`, the reminder that inputs are replaced.
void PrintStartWarnings(const std::vector<SheetJob>& jobs, const WritePlan& plan, bool in_place);

#endif  // TESSAROW_SHEET_WARNINGS_H
