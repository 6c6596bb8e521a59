// What a run does to sheets that their user may not expect, worked out from the loaded
// sheets and the output names before anything is written, and worded as warnings.
#ifndef TESSAROW_SHEET_WARNINGS_H
#define TESSAROW_SHEET_WARNINGS_H

#include <cstdint>
#include <string>
#include <vector>

// For each sheet, one text per surprise, without the sheet's name, each saying what avoids
// it where something does: rows left blank below the last whole block, partly transparent
// pixels dropped by the mask rule, an output that a later sheet's output replaces. A sheet
// that could not be loaded has none. `outputs[i]` is where sheets[i] is written.
std::vector<std::vector<std::string>> SheetWarnings(const std::vector<std::string>& outputs);

// The reminder, once per run, that outputs will replace input files, naming the first of
// them; empty when none does. Compares the files themselves, so that two names of one file
// count as the same.
std::string ReplacedInputWarning(const std::vector<std::string>& outputs);

// "tessarow: warning: 'hero.png': " and the text.
std::string WarningLine(const std::string& sheet_file, const std::string& text);

// The total size of the regular files among `files` whose sheets loaded, e.g. the inputs
// before a run and their outputs after it.
uint64_t LoadedSheetFileBytes(const std::vector<std::string>& files);

// The note that a run's outputs take more than twice the room of its inputs, naming
// --compact; empty when they take less or were written with --compact.
std::string GrowthNotice(uint64_t input_bytes, uint64_t output_bytes);

// Prints every sheet's warnings in command-line order, then the reminder, on standard error.
void PrintWarnings(const std::vector<std::string>& outputs);

#endif  // TESSAROW_SHEET_WARNINGS_H
